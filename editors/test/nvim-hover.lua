-- Opens SCORE with the server attached, waits for its diagnostics, puts the
-- cursor at LINE:COL (from 1) and presses K, mapped to the hover as
-- doc/editors.md shows; writes the lines of the hover
-- window that opens, "hover LINE" each, to DUMP_TO.
local support = dofile(vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':h') .. '/nvim-support.lua')
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('SCORE')))
local out = {}
if not support.wait_for_client() then
  table.insert(out, 'no client')
  support.finish(out)
end
vim.wait(10000, function()
  return #vim.diagnostic.get(0) > 0
end, 50)
vim.api.nvim_win_set_cursor(0, { tonumber(os.getenv('LINE')), tonumber(os.getenv('COL')) - 1 })
vim.keymap.set('n', 'K', vim.lsp.buf.hover, { buffer = 0 })
vim.cmd('normal K')
local float
vim.wait(10000, function()
  for _, win in ipairs(vim.api.nvim_list_wins()) do
    if vim.api.nvim_win_get_config(win).relative ~= '' then
      float = win
      return true
    end
  end
  return false
end, 50)
if float then
  for _, line in ipairs(vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(float), 0, -1, false)) do
    table.insert(out, 'hover ' .. line)
  end
end
support.finish(out)
