-- What the Neovim test scripts share, loaded with dofile beside them.
local M = {}

-- Waits up to 10 s until the current buffer has the quillbeat client,
-- initialized; whether it came.
function M.wait_for_client()
  return vim.wait(10000, function()
    for _, client in pairs(vim.lsp.buf_get_clients(0)) do
      if client.name == 'quillbeat' and client.initialized then
        return true
      end
    end
    return false
  end, 50)
end

-- Writes the lines `out` to DUMP_TO, stops the language clients and quits,
-- with an error status when an error message was given.
function M.finish(out)
  local file = assert(io.open(os.getenv('DUMP_TO'), 'w'))
  file:write(table.concat(out, '\n'), '\n')
  file:close()
  for _, client in pairs(vim.lsp.get_active_clients()) do
    client.stop()
  end
  vim.cmd(vim.v.errmsg == '' and 'qall!' or 'cquit')
end

return M
