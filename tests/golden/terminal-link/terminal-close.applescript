tell application "Terminal"
  repeat with w in windows
    repeat with t in tabs of w
      if tty of t is "/dev/ttys004" then
        if (count of tabs of w) is 1 then
          close w
          return "ok"
        end if
        return "shared window — tab left open"
      end if
    end repeat
  end repeat
end tell
return "no tab"