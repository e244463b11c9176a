tell application "Terminal"
  repeat with w in windows
    repeat with t in tabs of w
      if tty of t is "/dev/ttys004" then
        do script ((character id 27) & "[B" & (character id 13)) in t
        return "ok"
      end if
    end repeat
  end repeat
end tell
return "no tab"