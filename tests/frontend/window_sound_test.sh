#!/usr/bin/env bash
# The window plays its sounds: the game under a virtual X server with SDL's disk audio driver,
# which writes what would have gone to the speakers into a file. The built-in player takes coins;
# the recording must hold a coin's chime for each (two taken in one frame chime once), be heard
# throughout the play, and never touch full scale.
#
#   window_sound_test.sh RAILFLOW
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_test_lib.sh
. "$(dirname "$0")/window_test_lib.sh"

game=${1:?usage: window_sound_test.sh RAILFLOW}
make_work_folder

showing_errors "$work/stderr.txt" recording_sound "$work/sound.raw" \
  xvfb-run -a "$game" --seed 7 --autoplay --frames 900 --data-dir "$work/data" \
  --state "$work/state.json"

python3 - "$work/sound.raw" "$work/state.json" <<'CHECK'
import json, math, sys
from screen_checks import AUDIO_RATE as rate, left_channel, tone

coins = json.load(open(sys.argv[2]))["coins"]
left = left_channel(sys.argv[1])
failures = []
if coins < 1:
    failures.append("the built-in player took no coin: the test proves nothing")
if len(left) < 10 * rate:
    failures.append("only %.1f s of sound for 15 s of play" % (len(left) / rate))

# The chime's second note is a square wave at 1318.5 Hz, which no other sound holds for long.
window = rate // 20
chimes, last = 0, -1.0
for start in range(0, len(left) - window, window):
    if tone(left[start:start + window], 1318.5) > 300.0:
        at = start / rate
        chimes += at - last > 0.2
        last = at
if not 1 <= chimes <= coins:
    failures.append("%d coin chimes heard for %d coins" % (chimes, coins))

loudest = max(abs(x) for x in left)
rms = math.sqrt(sum(x * x for x in left) / max(len(left), 1))
if loudest >= 32767:
    failures.append("the mix reached full scale (%d)" % loudest)
if rms < 500:
    failures.append("nearly silent: RMS %.0f" % rms)
print("window_sound: %d coins, %d chimes, peak %d, RMS %.0f" % (coins, chimes, loudest, rms))
if failures:
    print("window_sound: FAILED\n  " + "\n  ".join(failures), file=sys.stderr)
    sys.exit(1)
CHECK
