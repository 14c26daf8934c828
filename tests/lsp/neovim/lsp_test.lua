-- Neovim's own LSP client against the real velprep-lsp, run headless:
--   VELPREP_LSP=/path/to/velprep-lsp nvim --headless --clean -c "luafile lsp_test.lua"
-- Opens a program with a missing label, waits for the diagnostic, goes to a label's
-- definition, hovers a reference, finds a label with Neovim's workspace symbol command
-- and the callers and callees of the subroutine with its call hierarchy commands, asks
-- for the folding ranges, the semantic tokens and the inlay hints (which Neovim 0.7 does
-- not use), applies the quick fix of a target after THEN with Neovim's code action
-- command, renames a label and checks the edited buffer and the token delta, and turns
-- the hints off. Prints "velprep-lsp neovim test: passed" and exits 0 when every check
-- holds; otherwise it names each check that failed and exits 1.

-- The server's path, `check` and `finish`, shared with the other scripts in this folder.
local here = debug.getinfo(1, "S").source:sub(2):match("^(.*)/") or "."
local checks = dofile(here .. "/client_checks.lua")("velprep-lsp neovim test")
local server, check, finish = checks.server, checks.check, checks.finish

-- Statements: START 100, GOSUB 110, GOTO 120, SHOW 130, RETURN 140, IF 150.
local program = {
  "START: PRINT \"HI\"",
  "  GOSUB SHOW",
  "  GOTO NOWHERE",
  "SHOW:",
  "  PRINT X",
  "  RETURN",
  "  IF X THEN START",
}
local path = vim.fn.tempname() .. ".bas"
vim.fn.writefile(program, path)
vim.cmd("edit " .. vim.fn.fnameescape(path))
local buffer = vim.api.nvim_get_current_buf()

local client_id = vim.lsp.start_client({
  name = "velprep",
  cmd = { server },
  root_dir = vim.fn.fnamemodify(path, ":h"),
  init_options = { options = { "-N100", "-I10" } },
})
check("the client starts the server", client_id ~= nil)
vim.lsp.buf_attach_client(buffer, client_id)
local client = vim.lsp.get_client_by_id(client_id)
check("the server initializes", vim.wait(10000, function() return client.initialized end, 20))

-- The missing label, on the third line (0-based 2), with velprep's own message; START,
-- which nothing refers to, and START after THEN, which is not replaced, as warnings.
local diagnostics
vim.wait(10000, function()
  return #vim.diagnostic.get(buffer) > 0
end, 20)
diagnostics = vim.diagnostic.get(buffer, { severity = vim.diagnostic.severity.ERROR })
local warnings = vim.diagnostic.get(buffer, { severity = vim.diagnostic.severity.WARN })
table.sort(warnings, function(a, b) return a.lnum < b.lnum end)
check("the unused label START and the target after THEN are warnings on their lines",
  #warnings == 2 and warnings[1].lnum == 0 and warnings[2].lnum == 6 and warnings[2].col == 12, warnings)
check("one diagnostic arrives", #diagnostics == 1, diagnostics)
if #diagnostics > 0 then
  check("it is on the line of GOTO NOWHERE", diagnostics[1].lnum == 2, diagnostics[1])
  check("on the label's characters", diagnostics[1].col == 7 and diagnostics[1].end_col == 14, diagnostics[1])
  check("with velprep's message", diagnostics[1].message == "**Error**  Label Not Found!  Input File Line # 3",
    diagnostics[1].message)
end

local function at(line, character)
  return { textDocument = { uri = vim.uri_from_bufnr(buffer) }, position = { line = line, character = character } }
end

local function request(method, params)
  local response, err = client.request_sync(method, params, 10000, buffer)
  if response == nil then return nil, err end
  return response.result, response.err
end

-- Go to the definition of SHOW from "GOSUB SHOW".
local definition = request("textDocument/definition", at(1, 9))
local location = definition and (definition[1] or definition)
check("definition answers a location", location ~= nil and location.range ~= nil, definition)
if location and location.range then
  vim.lsp.util.jump_to_location(location, client.offset_encoding)
  local cursor = vim.api.nvim_win_get_cursor(0)
  check("the cursor lands on SHOW:", cursor[1] == 4 and cursor[2] == 0, cursor)
end

-- Hover the reference: the line number SHOW will get.
local hover = request("textDocument/hover", at(1, 9))
local text = hover and hover.contents and (hover.contents.value or hover.contents) or ""
check("hover shows the line number", type(text) == "string" and text:find("line 130", 1, true) ~= nil, hover)

-- Neovim's commands for workspace symbols and the call hierarchy fill the quickfix list,
-- each entry as "LINE:COLUMN TEXT"; the window they open is closed again.
local function quickfix_after(command, title)
  vim.fn.setqflist({}, "r", { title = "", items = {} })
  command()
  vim.wait(10000, function() return vim.fn.getqflist({ title = 0 }).title == title end, 20)
  vim.cmd("cclose")
  local entries = {}
  for _, item in ipairs(vim.fn.getqflist()) do
    table.insert(entries, item.lnum .. ":" .. item.col .. " " .. item.text)
  end
  return entries
end

local symbols = quickfix_after(function() vim.lsp.buf.workspace_symbol("sw") end, "Symbols matching 'sw'")
check("a workspace symbol query finds the label SHOW at its definition", vim.deep_equal(symbols, { "4:1 [Function] SHOW" }), symbols)

vim.api.nvim_win_set_cursor(0, { 4, 0 })
local callers = quickfix_after(vim.lsp.buf.incoming_calls, "LSP call hierarchy")
check("SHOW is called from START's statements, by the GOSUB on the second line", vim.deep_equal(callers, { "2:9 START" }), callers)
vim.api.nvim_win_set_cursor(0, { 1, 0 })
local callees = quickfix_after(vim.lsp.buf.outgoing_calls, "LSP call hierarchy")
check("START's statements call SHOW", vim.deep_equal(callees, { "2:9 SHOW" }), callees)

-- The folding ranges, which Neovim 0.7 does not use: the subroutine SHOW from its label
-- to its RETURN.
local folds = vim.lsp.buf_request_sync(buffer, "textDocument/foldingRange",
  { textDocument = { uri = vim.uri_from_bufnr(buffer) } }, 10000)
local ranges = folds and folds[client_id] and folds[client_id].result
check("the subroutine SHOW folds from its label to its RETURN",
  ranges ~= nil and #ranges == 1 and ranges[1].startLine == 3 and ranges[1].endLine == 5, folds)

-- The semantic tokens, which Neovim 0.7 does not ask for: the server's five numbers per
-- token, each made a text "LINE:COLUMN WORD TYPE MODIFIER..." with the server's legend.
local legend = client.server_capabilities.semanticTokensProvider and client.server_capabilities.semanticTokensProvider.legend
local function token_texts(data)
  local texts, line, column = {}, 0, 0
  for i = 1, #data, 5 do
    column = data[i] == 0 and column + data[i + 1] or data[i + 1]
    line = line + data[i]
    local text = vim.api.nvim_buf_get_lines(buffer, line, line + 1, false)[1]
    local parts = { line .. ":" .. column, text:sub(column + 1, column + data[i + 2]), legend.tokenTypes[data[i + 3] + 1] }
    for bit, modifier in ipairs(legend.tokenModifiers) do
      if math.floor(data[i + 4] / 2 ^ (bit - 1)) % 2 == 1 then table.insert(parts, modifier) end
    end
    table.insert(texts, table.concat(parts, " "))
  end
  return texts
end
local function semantic_tokens()
  return request("textDocument/semanticTokens/full", { textDocument = { uri = vim.uri_from_bufnr(buffer) } })
end

check("the server gives its semantic token legend", legend ~= nil, client.server_capabilities)
local tokens = legend and semantic_tokens()
local texts = tokens and token_texts(tokens.data)
check("the semantic tokens are what velprep reads", vim.deep_equal(texts, {
  "0:0 START label declaration", "0:7 PRINT keyword", '0:13 "HI" string', "1:2 GOSUB keyword", "1:8 SHOW label",
  "2:2 GOTO keyword", "2:7 NOWHERE label", "3:0 SHOW label declaration", "4:2 PRINT keyword", "5:2 RETURN keyword",
  "6:2 IF keyword", "6:7 THEN keyword",
}), texts or tokens)

-- The inlay hints, which Neovim 0.7 cannot show: asked for through the client, each as
-- "LINE:COLUMN LABEL".
local function inlay_hints()
  local last = vim.api.nvim_buf_line_count(buffer)
  local range = { start = { line = 0, character = 0 }, ["end"] = { line = last, character = 0 } }
  local answers = vim.lsp.buf_request_sync(buffer, "textDocument/inlayHint",
    { textDocument = { uri = vim.uri_from_bufnr(buffer) }, range = range }, 10000)
  local answer = answers and answers[client_id]
  if answer == nil or answer.err ~= nil or answer.result == nil then return nil, answer end
  local hints = {}
  for _, hint in ipairs(answer.result) do
    table.insert(hints, hint.position.line .. ":" .. hint.position.character .. " " .. hint.label)
  end
  return hints
end

local hints, failure = inlay_hints()
check("the inlay hints show each statement's number and the number of the GOSUB's target",
  vim.deep_equal(hints, { "0:7 100", "1:2 110", "1:12 → 130", "2:2 120", "4:2 130", "5:2 140", "6:2 150" }),
  hints or failure)

-- The quick fix of the target after THEN, through Neovim's code action command on the
-- warning's line; the choice that vim.ui.select would ask for is the quick fix's title.
vim.api.nvim_win_set_cursor(0, { 7, 12 })
local offered = {}
local select = vim.ui.select
vim.ui.select = function(items, options, choose)
  local chosen
  for _, item in ipairs(items) do
    local title = options.format_item(item)
    table.insert(offered, title)
    if title == "Write XX in front of START" then chosen = item end
  end
  choose(chosen)
end
vim.lsp.buf.code_action()
vim.wait(10000, function() return #offered > 0 end, 20)
vim.ui.select = select
check("the quick fix is offered at the warning", vim.tbl_contains(offered, "Write XX in front of START"), offered)
check("the quick fix writes XX in front of the target",
  vim.api.nvim_buf_get_lines(buffer, 6, 7, false)[1] == "  IF X THEN XX START", vim.api.nvim_buf_get_lines(buffer, 0, -1, false))
check("the fixed program has no warning left", vim.wait(10000, function()
  return #vim.diagnostic.get(buffer, { severity = vim.diagnostic.severity.WARN }) == 0
end, 20), vim.diagnostic.get(buffer, { severity = vim.diagnostic.severity.WARN }))
hints, failure = inlay_hints()
check("the fixed target shows the number it gets", hints ~= nil and vim.tbl_contains(hints, "6:20 → 100"), hints or failure)

-- Rename SHOW from its definition, and apply the edit to the buffer.
local edit = request("textDocument/rename", vim.tbl_extend("force", at(3, 1), { newName = "Display" }))
check("rename answers an edit", edit ~= nil and edit.changes ~= nil, edit)
if edit then
  vim.lsp.util.apply_workspace_edit(edit, client.offset_encoding)
  local lines = vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
  check("the buffer has both places renamed", lines[2] == "  GOSUB Display" and lines[4] == "Display:", lines)
end

-- The tokens of the renamed text as a delta against those before, applied to them, and in
-- full; a delta against a result the server does not know is refused.
if tokens then
  local delta = request("textDocument/semanticTokens/full/delta",
    { textDocument = { uri = vim.uri_from_bufnr(buffer) }, previousResultId = tokens.resultId })
  local full = semantic_tokens()
  local applied = vim.deepcopy(tokens.data)
  local edits = delta and delta.edits or {}
  table.sort(edits, function(a, b) return a.start > b.start end)
  for _, change in ipairs(edits) do
    local after = {}
    for i = change.start + change.deleteCount + 1, #applied do table.insert(after, applied[i]) end
    for i = #applied, change.start + 1, -1 do applied[i] = nil end
    vim.list_extend(applied, change.data or {})
    vim.list_extend(applied, after)
  end
  check("the semantic token delta after the rename gives the full tokens",
    delta ~= nil and full ~= nil and vim.deep_equal(applied, full.data), { delta = delta, full = full })
  texts = full and token_texts(full.data) or {}
  check("the renamed label has its tokens",
    vim.tbl_contains(texts, "1:8 Display label") and vim.tbl_contains(texts, "3:0 Display label declaration"), texts)
  check("the marker of the quick fix and its target have their tokens",
    vim.tbl_contains(texts, "6:12 XX macro") and vim.tbl_contains(texts, "6:15 START label"), texts)
  local _, refusal = request("textDocument/semanticTokens/full/delta",
    { textDocument = { uri = vim.uri_from_bufnr(buffer) }, previousResultId = "no such result" })
  check("a delta against an unknown result is refused as an invalid request", refusal ~= nil and refusal.code == -32602, refusal)
end

-- A clash is refused with a message.
local _, clash = request("textDocument/rename", vim.tbl_extend("force", at(3, 1), { newName = "start" }))
check("a rename onto an existing label is refused", clash ~= nil and tostring(clash.message):find("START", 1, true) ~= nil, clash)

-- The edited text went to the server before this request: the reference has its new name.
hover = request("textDocument/hover", at(1, 10))
text = hover and hover.contents and (hover.contents.value or hover.contents) or ""
check("the server has the renamed text", type(text) == "string" and text:find("Display: line 130", 1, true) ~= nil, hover)

-- The inlay hints turned off in the settings that the client answers the server with.
client.config.settings = { velprep = { options = { "-N100", "-I10" }, inlayHints = false } }
client.notify("workspace/didChangeConfiguration", { settings = client.config.settings })
hints, failure = inlay_hints()
check("the setting inlayHints false turns the hints off", hints ~= nil and #hints == 0, hints or failure)

client.stop()
vim.wait(5000, function() return client.is_stopped() end, 20)
finish()
