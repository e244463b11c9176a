tell application "iTerm2"
  repeat with w in windows
    repeat with t in tabs of w
      repeat with s in sessions of t
        if tty of s is "/dev/ttys005" then return contents of s
      end repeat
    end repeat
  end repeat
end tell
return ""