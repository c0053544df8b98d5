-- Opens each score of SCORES (one a line) with the server attached and, with
-- no refresh asked by this script, waits for the package's code lenses; writes
-- "score NAME", then "LINE TITLE" per lens, then "drawn GROUP" for the group
-- that draws the lenses' text (the one it links to), to DUMP_TO.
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
  local groups = {}
  for name, ns in pairs(vim.api.nvim_get_namespaces()) do
    if name:find('^vim_lsp_codelens:') then
      for _, mark in ipairs(vim.api.nvim_buf_get_extmarks(bufnr, ns, 0, -1, { details = true })) do
        for _, chunk in ipairs(mark[4].virt_text or {}) do
          groups[vim.fn.synIDattr(vim.fn.synIDtrans(vim.fn.hlID(chunk[2])), 'name')] = true
        end
      end
    end
  end
  for group in pairs(groups) do
    table.insert(out, 'drawn ' .. (group == '' and '(plain)' or group))
  end
end
support.finish(out)
