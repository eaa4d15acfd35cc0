/*
 * Turns a timed session into one looping SVG. Frames, captions and bells are cut into pieces of
 * markup, and a layer for each kind gathers the stretches of time in which each distinct piece is
 * visible. Every piece is then written once, inside a group whose visibility is animated over the
 * loop's duration. The input has to be in order of time, since a stretch is only ever joined to
 * the latest one of its piece.
 */
#include "animated_svg.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <utility>

namespace demo {

namespace {

constexpr int kCaptionRow = 35;  // a blank row between the screen and the captions
// Seconds that a bell mark stays visible.
constexpr double kBellShown = 0.3;
constexpr const char* kCaptionStyle = "font-size=\"13\" fill=\"#a3be8c\"";
constexpr const char* kBellStyle = "font-size=\"13\" fill=\"#ebcb8b\" text-anchor=\"end\"";

// A piece of the picture and the stretches of the loop in which it is shown.
struct Element {
    std::string body;
    std::vector<std::pair<double, double>> shown;
};

// The pieces of one layer, each written once, in the order in which they first appear.
class Layer {
public:
    // Stretches that touch or overlap become one: a row unchanged in frames at 0, 1 and 2 s, the
    // last ending at 3, keeps the single stretch 0 to 3. Returning early on an empty stretch also
    // means no element is stored without a stretch, which Animated needs for its front().
    void Show(const std::string& body, double from, double to) {
        if (body.empty() || to <= from) return;
        auto [it, fresh] = index_.try_emplace(body, elements_.size());
        if (fresh) elements_.push_back({body, {}});
        auto& shown = elements_[it->second].shown;
        if (!shown.empty() && from <= shown.back().second) {
            shown.back().second = std::max(shown.back().second, to);
        } else {
            shown.emplace_back(from, to);
        }
    }
    const std::vector<Element>& Elements() const { return elements_; }

private:
    // Maps a body to its position in elements_; a position stays valid when the vector grows.
    std::map<std::string, std::size_t> index_;
    std::vector<Element> elements_;
};

std::string Fraction(double at, double duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", std::clamp(at / duration, 0.0, 1.0));
    return text;
}

// The element inside a group whose visibility follows its stretches, looping with the picture.
std::string Animated(const Element& element, double duration, double posterAt) {
    std::string values;
    std::string keyTimes;
    const auto step = [&](const char* value, double at) {
        values += values.empty() ? "" : ";";
        values += value;
        keyTimes += keyTimes.empty() ? "" : ";";
        // The first key time must be 0, or SMIL rejects the animation.
        keyTimes += keyTimes.empty() ? "0" : Fraction(at, duration);
    };
    bool poster = false;
    // With a duration of 10, stretches 2 to 4 and 6 to 10 give hidden;visible;hidden;visible at
    // 0;0.20000;0.40000;0.60000. The last needs no closing step, as the loop restarts there.
    if (element.shown.front().first > 0) step("hidden", 0);
    for (const auto& [from, to] : element.shown) {
        step("visible", from);
        if (to < duration) step("hidden", to);
        poster = poster || (from <= posterAt && posterAt < to);
    }
    char dur[32];
    std::snprintf(dur, sizeof dur, "%.3fs", duration);
    std::ostringstream svg;
    // The plain attribute is what a viewer without SMIL shows.
    svg << "<g visibility=\"" << (poster ? "visible" : "hidden") << "\">"
        << "<animate attributeName=\"visibility\" calcMode=\"discrete\" dur=\"" << dur
        << "\" repeatCount=\"indefinite\" values=\"" << values << "\" keyTimes=\"" << keyTimes
        << "\"/>\n"
        << element.body << "</g>\n";
    return svg.str();
}

std::string Line(const char* style, int x, const std::string& text) {
    std::ostringstream svg;
    svg << "<text " << style << " x=\"" << x << "\" y=\"" << screenshot::Baseline(kCaptionRow)
        << "\">" << screenshot::XmlEscape(text) << "</text>\n";
    return svg.str();
}

}  // namespace

std::string AnimatedSvg(const Animation& animation) {
    const double duration = animation.duration;
    Layer cursors;
    Layer rows;
    Layer captions;
    Layer bells;
    for (std::size_t i = 0; i < animation.frames.size(); ++i) {
        const Frame& frame = animation.frames[i];
        // A frame lasts until the next one, the last until the loop ends.
        const double to = i + 1 < animation.frames.size() ? animation.frames[i + 1].at : duration;
        cursors.Show(screenshot::CursorBlock(frame.cursor), frame.at, to);
        for (std::size_t r = 0; r < frame.cells.size(); ++r) {
            rows.Show(screenshot::RowText(frame.cells[r], static_cast<int>(r) + 1), frame.at, to);
        }
    }
    for (std::size_t i = 0; i < animation.captions.size(); ++i) {
        const Caption& caption = animation.captions[i];
        const double to =
            i + 1 < animation.captions.size() ? animation.captions[i + 1].at : duration;
        // Line would wrap even an empty text in markup, so Show could not drop it. A blank caption
        // just ends the one before.
        if (!caption.text.empty()) {
            captions.Show(Line(kCaptionStyle, screenshot::CellLeft(1), caption.text), caption.at,
                          to);
        }
    }
    const std::string bellMark =
        Line(kBellStyle, screenshot::PictureWidth(bench::kCols) - screenshot::CellLeft(1), "BEL");
    for (const double at : animation.bells) {
        // All bells share one body, so flashes at 5.0 and 5.2 merge into 5.0 to 5.5.
        bells.Show(bellMark, at, std::min(at + kBellShown, duration));
    }

    std::string svg = screenshot::SvgOpening(screenshot::PictureWidth(bench::kCols),
                                             screenshot::PictureHeight(kCaptionRow));
    svg += "<title>coffee-sim: a recorded session at the speed of the machine's clock</title>\n";
    const auto add = [&](const Layer& layer) {
        for (const Element& element : layer.Elements()) {
            svg += Animated(element, duration, animation.posterAt);
        }
    };
    add(cursors);  // under the text
    svg += screenshot::TextGroupOpening();
    add(rows);
    add(captions);
    add(bells);
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace demo
