-- A real client: neovim (0.7) starts zorviLSP on a source with mistakes
-- and checks what a student would see: the diagnostics at their lines, a
-- hover, a jump to a definition and a rename. Run with
--   ZORVI_LSP=path/to/zorviLSP nvim --headless -u NONE -c 'luafile client.lua' COPY_OF_mistakes.asm
-- and it quits with status 0 when all holds, 1 otherwise.
local failures, checks = 0, 0
local function check(ok, what)
  checks = checks + 1
  if not ok then
    failures = failures + 1
    io.stderr:write('FAILED: ' .. what .. '\n')
  end
end
local function finish()
  io.stderr:write(string.format('%d checks, %d failed\n', checks, failures))
  if failures > 0 then vim.cmd('cquit 1') end
  vim.cmd('qall!')
end

local bufnr = vim.api.nvim_get_current_buf()
local server_exit = nil
local client_id = vim.lsp.start_client({
  name = 'zorvi',
  cmd = { os.getenv('ZORVI_LSP') },
  root_dir = vim.fn.getcwd(),
  on_exit = function(code) server_exit = code end,
})
check(client_id ~= nil, 'the client starts')
if not client_id then finish() end
vim.lsp.buf_attach_client(bufnr, client_id)
local client = vim.lsp.get_client_by_id(client_id)

-- Diagnostics are pushed after didOpen: #lopp on line 7 and stp on line 8.
check(vim.wait(10000, function() return #vim.diagnostic.get(bufnr) >= 2 end, 20), 'diagnostics arrive')
local diagnostics = vim.diagnostic.get(bufnr)
table.sort(diagnostics, function(a, b) return a.lnum < b.lnum end)
check(#diagnostics == 2, 'two diagnostics, got ' .. #diagnostics)
if #diagnostics == 2 then
  check(diagnostics[1].lnum == 6 and diagnostics[1].col == 5, 'the undefined label at line 7, column 6')
  check(diagnostics[1].message:find('did you mean `#LOOP`', 1, true) ~= nil, 'the label suggestion: ' .. diagnostics[1].message)
  check(diagnostics[1].severity == vim.diagnostic.severity.ERROR, 'an error')
  check(diagnostics[2].lnum == 7 and diagnostics[2].message:find('STOP', 1, true) ~= nil, 'stp at line 8')
end

local uri = vim.uri_from_bufnr(bufnr)
local function request(method, params)
  local response = client.request_sync(method, params, 5000, bufnr)
  check(response ~= nil and response.err == nil, method .. ' answers')
  return response and response.result
end

-- Hover on `mov` (line 3): the instruction's row of the table.
local hover = request('textDocument/hover', { textDocument = { uri = uri }, position = { line = 2, character = 2 } })
local text = hover and hover.contents and hover.contents.value or ''
check(text:find('code 208', 1, true) ~= nil and text:find('R0 := n', 1, true) ~= nil, 'hover on mov: ' .. text)

-- Definition of $START from its use, where the client jumps to it.
local location = request('textDocument/definition', { textDocument = { uri = uri }, position = { line = 2, character = 7 } })
check(location ~= nil and location.range ~= nil and location.range.start.line == 1, 'the definition of $START is on line 2')
if location and location.range then
  vim.lsp.util.jump_to_location(location, client.offset_encoding)
  check(vim.api.nvim_win_get_cursor(0)[1] == 2, 'the cursor stands on line 2 after the jump')
end

-- Rename $START: the definition and the use, applied by the client.
local edit = request('textDocument/rename', { textDocument = { uri = uri }, position = { line = 1, character = 2 }, newName = 'FROM' })
if edit then vim.lsp.util.apply_workspace_edit(edit, client.offset_encoding) end
local lines = vim.api.nvim_buf_get_lines(bufnr, 0, -1, false)
check(lines[2] == '$FROM 5', 'the definition renamed: ' .. tostring(lines[2]))
check(lines[3] == '\tmov $FROM,r0', 'the use renamed: ' .. tostring(lines[3]))

-- A rename that would cut the name is refused with the reason.
local refused = client.request_sync('textDocument/rename',
  { textDocument = { uri = uri }, position = { line = 1, character = 2 }, newName = 'MUCH_TOO_LONG' }, 5000, bufnr)
check(refused ~= nil and refused.err ~= nil and refused.err.message:find('would be cut', 1, true) ~= nil, 'a cut name is refused')

-- The mistakes mended in the buffer: the edits reach the server, which
-- pushes an empty list.
vim.api.nvim_buf_set_lines(bufnr, 6, 8, false, { '\tjnz #loop', '\tstop' })
check(vim.wait(10000, function() return #vim.diagnostic.get(bufnr) == 0 end, 20), 'no diagnostics once mended')

-- Shutdown and exit: the server ends with status 0.
client.stop()
check(vim.wait(10000, function() return server_exit ~= nil end, 20), 'the server exits')
check(server_exit == 0, 'the server exits with status 0, got ' .. tostring(server_exit))
finish()
