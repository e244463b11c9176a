tell application "iTerm2"
  repeat with w in windows
    repeat with t in tabs of w
      repeat with s in sessions of t
        if tty of s is "/dev/ttys005" then
          -- text, a beat, then Return alone: in one burst Claude reads it as a paste and
          -- the Return becomes a newline in the prompt (HAIL never sent, 2026-09-25).
          tell s to write text "/exit" newline no
          delay 0.25
          tell s to write text ""
          return "ok"
        end if
      end repeat
    end repeat
  end repeat
end tell
return "no session"