-- Neovim: the package loads without errors, sets the file type, syntax and
-- comment settings of a score, and its LSP lines start and attach the server
-- named in QUILLBEAT_LSP (when that variable names a program) with the
-- settings { findTempo = true } set before the score opened; without it, a
-- second score is opened too. Writes what it
-- saw to DUMP_TO, one "key value" a line; exits with an error status on any
-- error message.
local support = dofile(vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':h') .. '/nvim-support.lua')
local out = {}
local function put(key, value)
  table.insert(out, key .. ' ' .. tostring(value))
end

put('filetype', vim.bo.filetype)
put('syntax', vim.b.current_syntax)
put('commentstring', vim.bo.commentstring)
put('makeprg', vim.bo.makeprg)
-- A highlight group at a chosen place: line 10, column 1 is "o5".
put('group', vim.fn.synIDattr(vim.fn.synID(10, 1, 1), 'name'))

local server = os.getenv('QUILLBEAT_LSP') or ''
if server ~= '' then
  local attached = support.wait_for_client()
  put('attached', attached)
  -- The settings reach the server: with findTempo it tells that no channel
  -- section of warnings.3mle holds a tempo.
  local told = vim.wait(10000, function()
    for _, diagnostic in ipairs(vim.diagnostic.get(0)) do
      if diagnostic.message:find('-ft finds no T', 1, true) then
        return true
      end
    end
    return false
  end, 50)
  put('tempo_told', told)
  put('diagnostics', #vim.diagnostic.get(0) > 0)
  -- A second score in the same folder shares the client.
  vim.cmd('edit ' .. vim.fn.fnameescape(vim.fn.expand('%:p:h') .. '/unsectioned.3mle'))
  vim.wait(5000, function() return #vim.lsp.buf_get_clients(0) > 0 end, 50)
  put('clients', #vim.lsp.get_active_clients())
  put('second_attached', #vim.lsp.buf_get_clients(0))
else
  -- Without the server a second score says nothing more.
  vim.cmd('edit ' .. vim.fn.fnameescape(vim.fn.expand('%:p:h') .. '/unsectioned.3mle'))
end

put('errmsg', vim.v.errmsg == '' and '(none)' or vim.v.errmsg)
local messages = vim.api.nvim_exec('messages', true)
put('messages', messages == '' and '(none)' or messages:gsub('\n', ' | '))
support.finish(out)
