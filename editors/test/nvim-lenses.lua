-- Opens each score of SCORES (one a line) with the server attached and, with
-- no refresh asked by this script, waits for the package's code lenses; asks
-- the server for the score's timing and waits for its diagnostics; writes
-- "score NAME", then "LINE TITLE" per lens, "drawn GROUP" for the group that
-- draws the lenses' text (the one it links to), "timing LINE WRITTEN
-- CONVERTED" per channel section and "drift LINE MESSAGE" per drift note, to
-- DUMP_TO.
local support = dofile(vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':h') .. '/nvim-support.lua')
local out = {}
-- The URIs whose diagnostics were published.
local published = {}
local publish = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
  publish(err, result, ctx, config)
  published[result.uri] = true
end
local function text(value)
  -- A null of the answer may come as nil or as vim.NIL.
  return (value == nil or value == vim.NIL) and 'null' or value
end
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
  local answers = vim.lsp.buf_request_sync(bufnr, 'quillbeat/timing',
    { textDocument = vim.lsp.util.make_text_document_params(bufnr) }, 10000) or {}
  for _, answer in pairs(answers) do
    for _, section in ipairs(answer.result and answer.result.sections or {}) do
      table.insert(out, 'timing ' .. (section.line + 1) .. ' ' .. text(section.written) .. ' ' ..
        text(section.converted))
    end
  end
  local uri = vim.uri_from_bufnr(bufnr)
  vim.wait(10000, function()
    return published[uri]
  end, 50)
  local drifts = {}
  for _, diagnostic in ipairs(vim.diagnostic.get(bufnr)) do
    if diagnostic.code == 'drift' then
      table.insert(drifts, diagnostic)
    end
  end
  table.sort(drifts, function(a, b)
    return a.lnum < b.lnum
  end)
  for _, diagnostic in ipairs(drifts) do
    table.insert(out, 'drift ' .. (diagnostic.lnum + 1) .. ' ' .. diagnostic.message)
  end
end
support.finish(out)
