tell application "Terminal"
  repeat with w in windows
    repeat with t in tabs of w
      if tty of t is "/dev/ttys004" then
        -- do script always appends Return, and with the text it lands as a paste; a second,
        -- empty do script a beat later is a lone Return, which submits.
        do script "say \"hi\" \\ there" in t
        delay 0.25
        do script "" in t
        return "ok"
      end if
    end repeat
  end repeat
end tell
return "no tab"