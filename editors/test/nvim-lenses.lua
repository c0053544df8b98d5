-- Opens each score of SCORES (one a line) with the server attached and, with
-- no refresh asked by this script, waits for the package's code lenses; writes
-- "score NAME", then "LINE TITLE" per lens, to DUMP_TO.
local support = dofile(vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':h') .. '/nvim-support.lua')
local out = {}
for score in os.getenv('SCORES'):gmatch('[^\n]+') do
  vim.cmd('edit ' .. vim.fn.fnameescape(score))
  local bufnr = vim.api.nvim_get_current_buf()
  vim.wait(10000, function()
    return #vim.lsp.codelens.get(bufnr) > 0
  end, 50)
  table.insert(out, 'score ' .. vim.fn.fnamemodify(score, ':t'))
  local lenses = vim.lsp.codelens.get(bufnr)
  table.sort(lenses, function(a, b)
    return a.range.start.line < b.range.start.line
  end)
  for _, lens in ipairs(lenses) do
    table.insert(out, (lens.range.start.line + 1) .. ' ' .. (lens.command and lens.command.title or '?'))
  end
end
support.finish(out)
