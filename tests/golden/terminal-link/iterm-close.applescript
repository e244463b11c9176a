tell application "iTerm2"
  repeat with w in windows
    repeat with t in tabs of w
      repeat with s in sessions of t
        if tty of s is "/dev/ttys005" then
          tell s to close
          return "ok"
        end if
      end repeat
    end repeat
  end repeat
end tell
return "no session"