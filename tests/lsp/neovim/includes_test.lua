-- Neovim's own LSP client against the real velprep-lsp on a program of two files, run
-- headless:
--   VELPREP_LSP=/path/to/velprep-lsp nvim --headless --clean -c "luafile includes_test.lua"
-- The program includes a library with a missing label: the diagnostic names the
-- library's file and its line; the program's label is found from the library, a rename
-- edits both files, and an edit of the library in the editor mends the diagnostic.
-- Prints "velprep-lsp neovim includes test: passed" and exits 0 when every check holds;
-- exits 1 when one does not, saying which.

-- The server's path, `check` and `finish`, shared with the other scripts in this folder.
local here = debug.getinfo(1, "S").source:sub(2):match("^(.*)/") or "."
local checks = dofile(here .. "/client_checks.lua")("velprep-lsp neovim includes test")
local server, check, finish = checks.server, checks.check, checks.finish

-- Statements: CHIME 100, GOTO 110, RETURN 120 (from lib.bas), START 130, GOTO 140.
local folder = vim.fn.tempname()
vim.fn.mkdir(folder, "p")
local lib_path = folder .. "/lib.bas"
local prog_path = folder .. "/prog.bas"
vim.fn.writefile({ "CHIME: PRINT 1", "  GOTO NOWHERE", "  RETURN" }, lib_path)
vim.fn.writefile({ "#include \"lib.bas\"", "START: GOSUB CHIME", "  GOTO START" }, prog_path)
vim.cmd("edit " .. vim.fn.fnameescape(prog_path))
local prog = vim.api.nvim_get_current_buf()
local lib_uri = vim.uri_from_fname(lib_path)

local client_id = vim.lsp.start_client({
  name = "velprep",
  cmd = { server },
  root_dir = folder,
  init_options = { options = { "--directives" } },
})
check("the client starts the server", client_id ~= nil)
vim.lsp.buf_attach_client(prog, client_id)
local client = vim.lsp.get_client_by_id(client_id)
check("the server initializes", vim.wait(10000, function() return client.initialized end, 20))

-- The missing label of the library is shown in the library's file, on its second line
-- (0-based 1), not in the program that includes it.
local lib = vim.uri_to_bufnr(lib_uri)
vim.wait(10000, function() return #vim.diagnostic.get(lib) > 0 end, 20)
local shown = vim.diagnostic.get(lib)
check("one diagnostic arrives for lib.bas", #shown == 1, shown)
if #shown > 0 then
  check("it is on lib.bas's line of GOTO NOWHERE", shown[1].lnum == 1, shown[1])
  check("on the label's characters", shown[1].col == 7 and shown[1].end_col == 14, shown[1])
  check("with velprep's message and the library's line",
    shown[1].message == "**Error**  Label Not Found!  Input File Line # 2", shown[1].message)
end
check("the program itself has none", #vim.diagnostic.get(prog) == 0, vim.diagnostic.get(prog))

local function at(buffer, line, character)
  return { textDocument = { uri = vim.uri_from_bufnr(buffer) }, position = { line = line, character = character } }
end

local function request(buffer, method, params)
  local response, err = client.request_sync(method, params, 10000, buffer)
  if response == nil then return nil, err end
  return response.result, response.err
end

-- The #include line links to the library.
local links = request(prog, "textDocument/documentLink", { textDocument = { uri = vim.uri_from_bufnr(prog) } })
check("the #include line links to lib.bas", links ~= nil and #links == 1 and links[1].target == lib_uri
  and links[1].range.start.character == 10, links)

-- Go to CHIME from "GOSUB CHIME": the cursor lands in lib.bas.
local definition = request(prog, "textDocument/definition", at(prog, 1, 14))
local location = definition and (definition[1] or definition)
check("definition answers a location in lib.bas", location ~= nil and location.uri == lib_uri, definition)
if location and location.range then
  vim.lsp.util.jump_to_location(location, client.offset_encoding)
  check("the cursor lands on CHIME: in lib.bas",
    vim.api.nvim_buf_get_name(0) == vim.api.nvim_buf_get_name(lib) and vim.api.nvim_win_get_cursor(0)[1] == 1,
    { vim.api.nvim_buf_get_name(0), vim.api.nvim_win_get_cursor(0) })
end

-- The library open in the editor: the server reads the buffer, not the disk. An edit
-- that defines the missing label mends the diagnostic.
vim.cmd("edit " .. vim.fn.fnameescape(lib_path))
lib = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(lib, client_id)
vim.api.nvim_buf_set_lines(lib, 2, 3, false, { "NOWHERE: RETURN" })
check("the edit of lib.bas mends its diagnostic",
  vim.wait(10000, function() return #vim.diagnostic.get(lib) == 0 end, 20), vim.diagnostic.get(lib))

-- Rename CHIME from the program: both files are edited.
local edit = request(prog, "textDocument/rename", vim.tbl_extend("force", at(prog, 1, 14), { newName = "RING" }))
check("rename answers edits of both files", edit ~= nil and edit.changes ~= nil and edit.changes[lib_uri] ~= nil
  and edit.changes[vim.uri_from_bufnr(prog)] ~= nil, edit)
if edit and edit.changes then
  vim.lsp.util.apply_workspace_edit(edit, client.offset_encoding)
  check("lib.bas has the new name", vim.api.nvim_buf_get_lines(lib, 0, 1, false)[1] == "RING: PRINT 1",
    vim.api.nvim_buf_get_lines(lib, 0, -1, false))
  check("prog.bas has the new name", vim.api.nvim_buf_get_lines(prog, 1, 2, false)[1] == "START: GOSUB RING",
    vim.api.nvim_buf_get_lines(prog, 0, -1, false))
end

client.stop()
vim.wait(5000, function() return client.is_stopped() end, 20)
vim.fn.delete(folder, "rf")
finish()
