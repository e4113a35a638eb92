#!/usr/bin/env bash
# A real software TNC as the peer: Dire Wolf demodulates generated 9600 bd
# audio of RUDAK frames and serves what it hears on its KISS TCP port and its
# AGW port at once. pindaro-cli records both; the two captures must dump the
# same frames, and those must be the frames that went into the audio.
# Usage: direwolf_peer.sh PINDARO-CLI KISSGEN. Status 77 (skipped) without
# direwolf and gen_packets.
set -euo pipefail
cli=$(realpath "$1")
kissgen=$(realpath "$2")
for tool in direwolf gen_packets; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${PINDARO_PEER_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
fail() {
  echo "FAILED: $*"
  for f in direwolf.log kiss.err agw.err; do [ -f "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }; done
  exit 1
}

# Two free ports below 32768: a client trying a port in the ephemeral range
# again and again can meet itself there.
free_port() {
  local p
  for ((p = $1; p < 32000; p += 7)); do
    if ! (exec 4<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  return 1
}
base=$((20000 + $$ % 5000))
agw_port=$(free_port "$base")
kiss_port=$(free_port $((agw_port + 1)))

# The frames: the stored RUDAK frames of a generated pass, each as a line of
# the modem's monitor form with every payload byte after 03 F0 as <0xNN>.
# The modem's generator reads lines of up to about 400 characters: payloads
# of up to 60 bytes.
"$kissgen" pass.kiss --frames 300 --seed 7 >/dev/null
"$cli" dump pass.kiss 2>/dev/null |
  awk -F'\t' '($2 == "RUDAKA" || $2 == "RUDAKB") && length($4) <= 124 && n++ < 60' >sent.tsv
sent=$(wc -l <sent.tsv)
[ "$sent" -ge 30 ] || fail "only $sent RUDAK frames generated"
while IFS=$'\t' read -r _ source _ payload; do
  printf '%s>TLMI:%s\n' "$source" "$(printf '%s' "${payload:4}" | sed 's/../<0x&>/g')"
done <sent.tsv >packets.txt
gen_packets -B 9600 -r 48000 -o pass.wav packets.txt >gen_packets.log 2>&1 || fail "gen_packets failed"

cat >direwolf.conf <<CONF
ADEVICE stdin null
ARATE 48000
CHANNEL 0
MODEM 9600
KISSPORT $kiss_port
AGWPORT $agw_port
CONF
mkfifo audio
direwolf -c direwolf.conf -r 48000 -B 9600 -t 0 -q hd ${PINDARO_PEER_DEBUG:-} - <audio >direwolf.log 2>&1 &
pids+=($!)
# The audio's writer opens the FIFO, which lets the modem start and open its ports.
exec 3>audio
for ((i = 0; i < 100; i++)); do
  grep -q "on port $kiss_port" direwolf.log && grep -q "on port $agw_port" direwolf.log && break
  sleep 0.1
done
[ "$i" -lt 100 ] || fail "direwolf did not open its ports"

"$cli" record "127.0.0.1:$kiss_port" kiss.kiss --once >kiss.out 2>kiss.err 3>&- &
kiss_pid=$!
pids+=("$kiss_pid")
"$cli" record "agw://127.0.0.1:$agw_port" agw.kiss --once --timestamps >agw.out 2>agw.err 3>&- &
agw_pid=$!
pids+=("$agw_pid")
for ((i = 0; i < 100; i++)); do
  grep -q "connected; recording" kiss.err && grep -q "connected; recording" agw.err && break
  sleep 0.1
done
[ "$i" -lt 100 ] || fail "the recorders did not connect"

# A modem decodes far faster than real time, and an AGW port sends frames
# only once it has been asked for them: a frame that is no RUDAK frame goes
# first, again until both links have passed it on.
printf 'N0CALL>APRS:ready\n' >ready.txt
gen_packets -B 9600 -r 48000 -o ready.wav ready.txt >/dev/null 2>&1 || fail "gen_packets failed"
for ((i = 0; i < 50; i++)); do
  tail -c +45 ready.wav >&3
  head -c 9600 /dev/zero >&3
  sleep 0.2
  [ -s kiss.out ] && [ -s agw.out ] && break
done
[ "$i" -lt 50 ] || fail "no frame came through both ports"
kiss_before=$(wc -l <kiss.out)
agw_before=$(wc -l <agw.out)

# The pass's audio after its WAV head, then a second of silence.
tail -c +45 pass.wav >&3
head -c 96000 /dev/zero >&3
for ((i = 0; i < 200; i++)); do
  [ "$(wc -l <kiss.out)" -ge $((kiss_before + sent)) ] && [ "$(wc -l <agw.out)" -ge $((agw_before + sent)) ] && break
  sleep 0.1
done
# The end of the audio ends the modem, and with it both links.
exec 3>&-
wait "$kiss_pid" || fail "record from the KISS port ended with status $?"
wait "$agw_pid" || fail "record from the AGW port ended with status $?"

"$cli" dump kiss.kiss >kiss.dump 2>/dev/null
"$cli" dump agw.kiss >agw.dump 2>/dev/null
# The modem's monitor form keeps each line's line feed in the frame.
awk -F'\t' 'BEGIN { OFS = "\t" } { $1 = NR; $4 = $4 "0A"; print }' sent.tsv >expected.dump
cmp -s kiss.dump agw.dump || { diff kiss.dump agw.dump | head; fail "the KISS and AGW captures differ"; }
cmp -s kiss.dump expected.dump || { diff expected.dump kiss.dump | head; fail "the frames heard are not the frames sent"; }
# Every frame of the AGW capture carries the time it was read.
"$cli" dump --received agw.kiss 2>/dev/null | awk -F'\t' '$5 !~ /^20[0-9][0-9]-.*Z$/ { bad++ } END { exit bad > 0 }' ||
  fail "a frame of the AGW capture has no receive time"
echo "direwolf heard $sent frames; the KISS and AGW captures dump them the same"
echo "KISS: $(tail -n 1 kiss.err)"
echo "AGW:  $(tail -n 1 agw.err)"
