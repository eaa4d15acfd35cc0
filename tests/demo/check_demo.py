#!/usr/bin/env python3
"""Checks a recorded demo: the animated SVG and the asciicast of the same session.

  check_demo.py DEMO.svg DEMO.cast

The picture must be well-formed, self-contained and small, loop with one duration, and show the
machine's states at the machine's speed: a tick lasts a second, the heating nine ticks of state
word, the warning one tick. The cast must be asciicast version 2 for a 33x50 terminal, each line
JSON, with the same session in it. Prints every failure; exits 1 when there is one.
"""
import json
import re
import statistics
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
MAX_BYTES = 400 * 1024
STATES = ("가열중", "분쇄중", "추출중", "대기중")
WARNING = "물이 부족하니 물을 보충하세요"
# Seconds each state word stands on the screen in the scripted cup: the first nine of the ten
# heating ticks, four of grinding (the fifth already extracts), nine of extraction.
CUP = {"가열중": 9, "분쇄중": 4, "추출중": 9}
SLACK = 0.05

failures = []


def fail(message):
    failures.append(message)


def shown(animate, duration):
    """The stretches, in seconds, in which an element with this animation is visible."""
    values = animate.get("values", "").split(";")
    times = [float(t) for t in animate.get("keyTimes", "").split(";")]
    if len(values) != len(times) or not times or times[0] != 0:
        fail(f"animation with {len(values)} values and {len(times)} key times, first {times[:1]}")
        return []
    if any(b < a for a, b in zip(times, times[1:])) or times[-1] > 1:
        fail(f"key times out of order: {animate.get('keyTimes')[:80]}")
        return []
    stretches = []
    for i, value in enumerate(values):
        end = times[i + 1] if i + 1 < len(times) else 1.0
        if value == "visible":
            stretches.append((times[i] * duration, end * duration))
    return stretches


def check_svg(path):
    data = open(path, "rb").read()
    if len(data) > MAX_BYTES:
        fail(f"{path}: {len(data)} bytes, more than {MAX_BYTES}")
    root = ET.fromstring(data)
    if root.tag != SVG + "svg" or root.get("width") != "520" or root.get("height") != "720":
        fail(f"{path}: not a 33x50 screen with its caption line")
    for element in root.iter():
        tag = element.tag.replace(SVG, "")
        if tag in ("script", "image", "foreignObject", "use", "style"):
            fail(f"{path}: a <{tag}> element")
        for name, value in element.attrib.items():
            if "href" in name or name.startswith("on") or "url(" in value:
                fail(f"{path}: attribute {name}={value[:40]}")

    animates = list(root.iter(SVG + "animate"))
    durations = {a.get("dur") for a in animates}
    if len(durations) != 1:
        fail(f"{path}: animations of {len(durations)} durations, not one loop")
        return None
    duration = float(durations.pop().rstrip("s"))
    for a in animates:
        if (a.get("attributeName"), a.get("calcMode"), a.get("repeatCount")) != (
                "visibility", "discrete", "indefinite"):
            fail(f"{path}: an animation that is not a looping visibility switch")

    # Each group's text, keyed by row (from the baseline), and when it is visible.
    state_seconds = {}
    clock_seconds = []
    warning_seconds = 0.0
    poster = ""
    for group in root.iter(SVG + "g"):
        animate = group.find(SVG + "animate")
        if animate is None:
            continue
        texts = group.findall(SVG + "text")
        text = " ".join("".join(t.itertext()) for t in texts)
        stretches = shown(animate, duration)
        seconds = sum(b - a for a, b in stretches)
        if group.get("visibility") == "visible":
            poster += text + "\n"
        state = re.fullmatch(r"현재 상태 (\S+)", text)
        if state:
            state_seconds[state.group(1)] = state_seconds.get(state.group(1), 0) + seconds
        if re.fullmatch(r"현재 시간 \d\d:\d\d:\d\d", text):
            clock_seconds.append((stretches[0][0] if stretches else 0, seconds))
        if text == WARNING:
            warning_seconds += seconds

    for word in STATES:
        if state_seconds.get(word, 0) <= 0:
            fail(f"{path}: no frame shows the state {word}")
    for word, seconds in CUP.items():
        if abs(state_seconds.get(word, 0) - seconds) > SLACK:
            fail(f"{path}: {word} stands {state_seconds.get(word, 0):.2f} s, not {seconds} s")
    if abs(warning_seconds - 1) > SLACK:
        fail(f"{path}: the warning stands {warning_seconds:.2f} s, not one tick")
    # A tick a second: most clock readings stand one second, and none but the last, which the
    # quit cuts short, much less.
    standing = [seconds for _, seconds in sorted(clock_seconds)[:-1]]
    if len(standing) < 40:
        fail(f"{path}: only {len(standing)} clock readings")
    elif abs(statistics.median(standing) - 1) > 0.05 or min(standing) < 1 - SLACK:
        fail(f"{path}: clock readings stand {statistics.median(standing):.2f} s "
             f"(shortest {min(standing):.2f} s), not a second")
    for part in ("--------------MENU---------------", "현재 상태 추출중"):
        if part not in poster:
            fail(f"{path}: the still picture for viewers that do not animate lacks {part}")
    return duration


def check_cast(path, duration):
    try:
        lines = open(path, encoding="utf-8", errors="strict").read().split("\n")
    except UnicodeDecodeError as e:
        fail(f"{path}: not UTF-8: {e}")
        return
    if lines and lines[-1] == "":
        lines.pop()
    records = []
    for number, line in enumerate(lines, 1):
        try:
            records.append(json.loads(line))
        except json.JSONDecodeError as e:
            fail(f"{path}:{number}: not JSON: {e}")
            return
    if not records:
        fail(f"{path}: empty")
        return
    header = records[0]
    if not isinstance(header, dict) or (header.get("version"), header.get("width"),
                                        header.get("height")) != (2, 50, 33):
        fail(f"{path}: the header is not asciicast version 2 for 50x33: {lines[0][:80]}")
    last = 0.0
    output = []
    for number, event in enumerate(records[1:], 2):
        if (not isinstance(event, list) or len(event) != 3 or
                not isinstance(event[0], (int, float)) or event[1] != "o" or
                not isinstance(event[2], str)):
            fail(f"{path}:{number}: not an output event: {lines[number - 1][:60]}")
            return
        if event[0] < last:
            fail(f"{path}:{number}: time {event[0]} before {last}")
        last = event[0]
        output.append(event)
    text = "".join(e[2] for e in output)
    for word in STATES + (WARNING,):
        if word not in text:
            fail(f"{path}: the output never shows {word}")

    def first(word):
        return next((e[0] for e in output if word in e[2]), None)

    heating, grinding = first("가열중"), first("분쇄중")
    if heating is not None and grinding is not None and abs(grinding - heating - 9) > SLACK:
        fail(f"{path}: grinding {grinding - heating:.2f} s after heating began, not 9 s")
    if duration is not None and not 0 <= duration - last <= 3:
        fail(f"{path}: ends at {last:.2f} s, the picture's loop at {duration:.2f} s")


def main():
    svg, cast = sys.argv[1:3]
    try:
        duration = check_svg(svg)
    except (OSError, ET.ParseError) as e:
        fail(f"{svg}: {e}")
        duration = None
    try:
        check_cast(cast, duration)
    except OSError as e:
        fail(f"{cast}: {e}")
    for message in failures:
        print("FAIL:", message, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
