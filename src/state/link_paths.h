// The ways to the state files as paths, for the two walks along a chain of links by hand: the
// kept files' watch of every name a way passes, and the writes' search for a link's target.
// Private to the state layer, which alone follows links itself; no other layer includes it, so
// it stays out of the headers the layers above read.
#pragma once

#include <string>

// The kernel gives up on a chain of links after 40; so does each walk of a chain here.
inline constexpr int kMostLinks = 40;

// The directory part of a path, with its slash: empty for a bare name.
inline std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
