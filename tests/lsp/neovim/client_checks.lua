-- The part every Neovim script shares: `dofile(...)(TITLE)` reads the server's path from
-- VELPREP_LSP (exiting 2 when it names no program) and gives it with `check`, which prints
-- "ok: WHAT" or "FAILED: WHAT" and counts the failures, and `finish`, which prints
-- "TITLE: passed" and exits 0 when nothing failed, or the count and exits 1.
return function(title)
  local checks = { server = os.getenv("VELPREP_LSP") }
  local failures = 0

  function checks.check(what, ok, detail)
    if ok then
      io.stdout:write("ok: " .. what .. "\n")
    else
      failures = failures + 1
      io.stdout:write("FAILED: " .. what .. (detail and (": " .. vim.inspect(detail)) or "") .. "\n")
    end
  end

  function checks.finish()
    if failures == 0 then
      io.stdout:write(title .. ": passed\n")
      vim.cmd("qall!")
    else
      io.stdout:write(title .. ": " .. failures .. " check(s) failed\n")
      vim.cmd("cquit 1")
    end
  end

  if checks.server == nil or vim.fn.executable(checks.server) ~= 1 then
    io.stdout:write(title .. ": VELPREP_LSP does not name the server\n")
    vim.cmd("cquit 2")
  end
  return checks
end
