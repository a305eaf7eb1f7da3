#!/usr/bin/env bash
# The program on a real terminal: tmux types a whole dialogue, the screen is
# read back with capture-pane and checked, then the shell is used again to
# see that the terminal was given back. Ctrl-C, Ctrl-\, SIGTERM and SIGHUP
# during the dialogue must give it back as well, and Ctrl-Z until fg.
# Usage: terminal_dialogue.sh PROGRAM
set -euo pipefail

program=$(realpath "$1")
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed: the terminal test is skipped"
  exit 77
fi

work=$(mktemp -d)
socket="$work/tmux.sock"
tm() { tmux -S "$socket" "$@"; }
writer=""  # the process that holds the slow setup open
cleanup() {
  if [ -n "$writer" ]; then kill "$writer" 2>/dev/null || true; fi
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/run"
cat >"$work/run/survey.sps" <<'EOF'
RUN NAME       SURVEY 1990
COMMENT        FIRST
               SECOND
RUN NAME       X
               MORE
EOF

fail() {
  echo "FAILED: $*"
  echo "--- screen ---"
  tm capture-pane -p -t e2e || true
  exit 1
}
screen() { tm capture-pane -p -t e2e; }
# Waits until a screen row holds the text (capture-pane drops trailing blanks).
wait_for() {
  for _ in $(seq 1 150); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for [$1]"
}
# Waits until the last non-empty row is the shell prompt.
wait_for_prompt() {
  for _ in $(seq 1 150); do
    if [ "$(screen | sed '/^$/d' | tail -n 1)" = 'e2e$' ]; then return 0; fi
    sleep 0.1
  done
  fail "no shell prompt"
}
type_line() {
  tm send-keys -t e2e -l -- "$1"
  tm send-keys -t e2e Enter
}
# The one screen row that begins with the text.
row_starting() {
  local rows
  rows=$(screen | grep -F -- "$1" | grep -c "^" || true)
  [ "$rows" = 1 ] || fail "$rows rows hold [$1]"
  screen | grep -F -- "$1"
}
expect_row() {
  screen | grep -qxF -- "$1" || fail "no row [$1]"
}

tm -f /dev/null new-session -d -s e2e -x 80 -y 50 \
  "env -i PATH=/usr/bin:/bin TERM=screen HOME='$work' HISTFILE=/dev/null PS1='e2e\$ ' bash --norc --noprofile -i"
wait_for_prompt
# modes: whether the terminal reads lines (icanon) and echoes them (echo).
type_line "modes() { stty -a | tr ' ;' '\\n\\n' | grep -x -e -icanon -e icanon -e -echo -e echo | tr '\\n' ' '; }"
type_line "cd '$work/run' && clear"
wait_for_prompt

# --- A whole dialogue and a conversion ---------------------------------------
type_line "'$program'"
wait_for "--- Enter INPUT [drive:][path\\]filename :"
type_line "*.sps"
wait_for "Bytes free"
type_line "survey.sps"
wait_for "--- Enter OUTPUT [drive:][path\\]filename:"
type_line "survey.spx"
wait_for "    [1]/2:"
tm send-keys -t e2e -l x   # refused: a beep, nothing shown
sleep 0.3
tm send-keys -t e2e -l 2
wait_for "    [1]/2: Convenient"
wait_for "nothing for SYSMIS:"
tm send-keys -t e2e -l "                    "  # blanks only, wrapping past column 80
tm send-keys -t e2e Enter
wait_for "[M]/I:"
tm send-keys -t e2e -l i
wait_for "=== End of program ==="
wait_for_prompt

expect_row "+++ KORVANEL version 0.1, 13 May 1991 +++"
expect_row "--- Enter INPUT [drive:][path\\]filename : *.sps"
expect_row "--- Enter INPUT [drive:][path\\]filename : survey.sps"
expect_row "--- Enter OUTPUT [drive:][path\\]filename: survey.spx"
expect_row "    [1]/2: Convenient"
expect_row "    (Select Missing if there are many ASSIGN MISSING's) [M]/I: Ignore"
expect_row "=== Processing input file SURVEY.SPS......please wait and see......"
expect_row "*** Number of syntax errors encountered: 1 ; correct them, see output."
expect_row "=== End of program ==="
screen | grep -q "^survey.sps" || fail "the listing does not show survey.sps"

blanks=$(row_starting "    a specific, UNIQUE value, e.g. 0? Enter value or nothing for SYSMIS: ")
[ "${blanks:73}" = "sysmis" ] || fail "sysmis is not in column 74: [$blanks]"

progress=$(row_starting "=== Processing line")
[ "${progress:0:22}" = "=== Processing line 5 " ] || fail "line number at column 1: [$progress]"
[ "${progress:32:15}" = "RUN NAME       " ] || fail "command name at column 33: [$progress]"
[ "${progress:54}" = " 11 lines written." ] || fail "lines written at column 55: [$progress]"

[ -f "$work/run/SURVEY.SPX" ] || fail "no output file SURVEY.SPX"
head -c 61 "$work/run/SURVEY.SPX" | cmp -s - <(printf 'edit /* remove this line if no syntax errors found by SPSSX\r\n') ||
  fail "the output does not begin with the header line"

# The screen was white on blue; the shell afterwards is back to its colours,
# echoes what is typed and reads lines as before.
tm capture-pane -e -p -t e2e | grep -F "+++ KORVANEL" | grep -q $'\e\\[[0-9;]*44[;m]' ||
  fail "the banner is not shown on blue"
type_line "echo restored-\$((6*7)) \$(modes)"
wait_for "restored-42 "
expect_row "e2e\$ echo restored-\$((6*7)) \$(modes)"
expect_row "restored-42 icanon echo"
tm capture-pane -e -p -t e2e | grep -F "restored-42" | grep -q $'\e\\[[0-9;]*44[;m]' &&
  fail "the shell's output is still on blue"

# --- Signals during the dialogue ---------------------------------------------
# The program waits for a key (no echo) when each signal comes. It runs
# under a plain sh that reports its status and the terminal's modes at once:
# an interactive bash would mend the modes itself after a job killed by a
# signal, and hide a program that left them broken.
cat >"$work/once.sh" <<'EOF'
trap true INT QUIT
ulimit -c 0
"$1"
echo "status-$? $(stty -a | tr ' ;' '\n\n' | grep -x -e -icanon -e icanon -e -echo -e echo | tr '\n' ' ')"
EOF
# Sends the signal to the program that runs under once.sh: SIGINT and
# SIGQUIT as typed keys, the others by kill.
signal_program() {
  case "$1" in
    INT) tm send-keys -t e2e C-c; return ;;
    QUIT) tm send-keys -t e2e 'C-\'; return ;;
  esac
  local shell_pid sh_pid program_pid
  shell_pid=$(tm display-message -p -t e2e '#{pane_pid}')
  sh_pid=$(pgrep -P "$shell_pid" -x sh || true)
  program_pid=$(pgrep -P "${sh_pid:-0}" -x "$(basename "$program")" || true)
  [ -n "$program_pid" ] || fail "the program is not running"
  kill -s "$1" "$program_pid"
}
for signal in INT QUIT TERM HUP; do
  type_line "clear; rm -f SURVEY.SPX; sh '$work/once.sh' '$program'"
  wait_for "--- Enter INPUT [drive:][path\\]filename :"
  type_line "survey.sps"
  wait_for "--- Enter OUTPUT [drive:][path\\]filename:"
  type_line "survey.spx"
  wait_for "    [1]/2:"
  signal_program "$signal"
  wait_for "status-"
  expect_row "status-$((128 + $(kill -l "$signal"))) icanon echo"
  wait_for_prompt
done

# --- Signals during a conversion ----------------------------------------------
# The setup is a named pipe whose writer stops after the first lines, so the
# conversion is still running, waiting for the next line, when the signal
# comes. The run leaves no output behind.
mkfifo "$work/run/slow.sps"
for signal in INT QUIT TERM HUP; do
  (cat "$work/run/survey.sps"; exec sleep 60) >"$work/run/slow.sps" &
  writer=$!
  type_line "clear; rm -f SLOW.SPX; sh '$work/once.sh' '$program'"
  wait_for "--- Enter INPUT [drive:][path\\]filename :"
  type_line "slow.sps"
  wait_for "--- Enter OUTPUT [drive:][path\\]filename:"
  type_line "slow.spx"
  wait_for "    [1]/2:"
  tm send-keys -t e2e -l 1
  wait_for "nothing for SYSMIS:"
  tm send-keys -t e2e Enter
  wait_for "[M]/I:"
  tm send-keys -t e2e -l m
  wait_for "=== Processing input file SLOW.SPS......please wait and see......"
  signal_program "$signal"
  wait_for "status-"
  expect_row "status-$((128 + $(kill -l "$signal"))) icanon echo"
  screen | grep -qF "=== End of program ===" && fail "the conversion ended before the $signal"
  [ -e "$work/run/SLOW.SPX" ] && fail "the output of the run ended by $signal is left"
  kill "$writer" 2>/dev/null || true
  wait "$writer" 2>/dev/null || true
  writer=""
  wait_for_prompt
done

# Answers the two file questions; the program then waits for the style key.
answer_file_questions() {
  wait_for "--- Enter INPUT [drive:][path\\]filename :"
  type_line "survey.sps"
  wait_for "--- Enter OUTPUT [drive:][path\\]filename:"
  type_line "survey.spx"
  wait_for "    [1]/2:"
}

# --- Ctrl-Z at a key question, then fg --------------------------------------
# The shell mends the modes of a stopped job itself, but gives them back
# unchanged on fg: the program must read the key without echo again.
type_line "clear; rm -f SURVEY.SPX; '$program'"
answer_file_questions
tm send-keys -t e2e C-z
wait_for "Stopped"
wait_for_prompt
type_line "fg"
sleep 0.3
tm send-keys -t e2e -l 2
wait_for "Convenient"
tm send-keys -t e2e C-c
wait_for_prompt

# --- A failure with standard error elsewhere --------------------------------
# The message goes on a row of its own, below the question.
type_line "clear; rm -f SURVEY.SPX; '$program' 2>/dev/null"
answer_file_questions
tm send-keys -t e2e C-d
wait_for "*** Input ended before the dialogue was answered: run ended ***"
wait_for_prompt
expect_row "    [1]/2:"

echo "terminal dialogue: all checks passed"
