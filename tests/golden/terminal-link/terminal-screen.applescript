tell application "Terminal"
  repeat with w in windows
    repeat with t in tabs of w
      if tty of t is "/dev/ttys004" then return contents of t
    end repeat
  end repeat
end tell
return ""