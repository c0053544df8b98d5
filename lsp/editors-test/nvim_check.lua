-- Drives quillbeat-lsp from Neovim's own LSP client (no plugins): for each
-- score of the list, sets the settings, opens the score, waits for its
-- diagnostics, writes them as Neovim holds them, then its code lenses as
-- vim.lsp.codelens holds them and its folding ranges, applies the fix-all
-- action and writes the fixed score beside the results.
--
-- Environment: QB_SERVER (the server), QB_LIST (lines "score<TAB>fixed<TAB>
-- settings as JSON"), QB_OUT (the results: "DIAG<TAB>score<TAB>file<TAB>LINE:COL code",
-- "LENS<TAB>score<TAB>LINE title", "FOLD<TAB>score<TAB>FIRST-LAST",
-- "FIXES<TAB>score<TAB>count", "DONE<TAB>score").
local function main()
local server = os.getenv('QB_SERVER')
local out = assert(io.open(os.getenv('QB_OUT'), 'w'))
vim.o.fixendofline = false
vim.o.swapfile = false
vim.o.hidden = true

local published = {}
local handlers = {
  ['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
    published[result.uri] = (published[result.uri] or 0) + 1
    return vim.lsp.diagnostic.on_publish_diagnostics(err, result, ctx, config)
  end,
}
local client_id = vim.lsp.start_client({
  cmd = { server },
  name = 'quillbeat',
  root_dir = vim.fn.getcwd(),
  handlers = handlers,
  init_options = { quillbeat = {} },
  on_exit = function(code) if code ~= 0 then io.stderr:write('server exit ' .. code .. '\n') end end,
})
assert(client_id, 'the server did not start')
local client = vim.lsp.get_client_by_id(client_id)
assert(vim.wait(10000, function() return client.initialized end, 10), 'no initialize answer')

local function write_diagnostics(bufnr, score, file)
  local diagnostics = vim.diagnostic.get(bufnr)
  for _, d in ipairs(diagnostics) do
    out:write(string.format('DIAG\t%s\t%s\t%d:%d %s\n', score, file, d.lnum + 1, d.col + 1,
                            d.code or '?'))
  end
  return #diagnostics
end

for line in io.lines(os.getenv('QB_LIST')) do
  local score, fixed, settings = line:match('^([^\t]*)\t([^\t]*)\t(.*)$')
  local options = vim.fn.json_decode(settings)
  client.notify('workspace/didChangeConfiguration', { settings = { quillbeat = options } })
  vim.cmd('edit! ' .. vim.fn.fnameescape(score))
  local bufnr = vim.api.nvim_get_current_buf()
  local uri = vim.uri_from_bufnr(bufnr)
  published[uri] = nil
  vim.lsp.buf_attach_client(bufnr, client_id)
  assert(vim.wait(30000, function() return published[uri] ~= nil end, 5), 'no diagnostics for ' .. score)
  write_diagnostics(bufnr, score, score)
  if options.customMMLFile then
    local custom = vim.fn.fnamemodify(vim.fn.fnamemodify(score, ':h') .. '/' .. options.customMMLFile, ':p')
    write_diagnostics(vim.uri_to_bufnr(vim.uri_from_fname(custom)), score, custom)
  end
  vim.lsp.codelens.refresh()
  -- A score without sections has none: .ci/lsp counts them.
  vim.wait(3000, function() return #vim.lsp.codelens.get(bufnr) > 0 end, 5)
  for _, lens in ipairs(vim.lsp.codelens.get(bufnr)) do
    out:write(string.format('LENS\t%s\t%d %s\n', score, lens.range.start.line + 1,
                            lens.command and lens.command.title or '?'))
  end
  local folds = vim.lsp.buf_request_sync(bufnr, 'textDocument/foldingRange',
                                         { textDocument = vim.lsp.util.make_text_document_params() },
                                         10000) or {}
  for _, answer in pairs(folds) do
    for _, fold in ipairs(answer.result or {}) do
      out:write(string.format('FOLD\t%s\t%d-%d\n', score, fold.startLine + 1, fold.endLine + 1))
    end
  end
  local params = vim.lsp.util.make_range_params()
  params.context = { diagnostics = {}, only = { 'source.fixAll.quillbeat' } }
  local answers = vim.lsp.buf_request_sync(bufnr, 'textDocument/codeAction', params, 60000) or {}
  local answered = false
  for _, answer in pairs(answers) do answered = answered or answer.result ~= nil end
  assert(answered, 'no fix-all answer for ' .. score)
  local count = 0
  for _, answer in pairs(answers) do
    for _, action in ipairs(answer.result or {}) do
      if action.edit then
        for _, edits in pairs(action.edit.changes or {}) do count = count + #edits end
        vim.lsp.util.apply_workspace_edit(action.edit, client.offset_encoding)
      end
    end
  end
  out:write(string.format('FIXES\t%s\t%d\n', score, count))
  vim.cmd('silent write! ' .. vim.fn.fnameescape(fixed))
  vim.cmd('bwipeout!')
  out:write(string.format('DONE\t%s\n', score))
  out:flush()
end
out:write('ENCODING\t' .. tostring(client.offset_encoding) .. '\n')
client.stop()
out:close()
end

local ok, problem = pcall(main)
if not ok then
  io.stderr:write(tostring(problem) .. '\n')
  vim.cmd('cquit 1')
end
vim.cmd('qall!')
