-- Neovim (0.7 and later): starts quillbeat-lsp with the built-in client, one
-- client per folder of scores, and attaches every score buffer to it.
local M = {}

-- The server program and its settings; change them before a score opens:
--   require('quillbeat').config.settings = { findTempo = true }
M.config = {
  cmd = { vim.g.quillbeat_lsp_program or 'quillbeat-lsp' },
  settings = vim.empty_dict(),
}

local clients = {}

local function root_of(bufnr)
  local name = vim.api.nvim_buf_get_name(bufnr)
  if name == '' then
    return vim.loop.cwd()
  end
  return vim.fn.fnamemodify(name, ':p:h')
end

-- Starts the client for the buffer's folder if it is not running, then
-- attaches the buffer. Returns the client id, or nil when the server cannot
-- start.
function M.attach(bufnr)
  bufnr = bufnr or vim.api.nvim_get_current_buf()
  if vim.fn.executable(M.config.cmd[1]) ~= 1 then
    return nil
  end
  local root = root_of(bufnr)
  local id = clients[root]
  if not id or not vim.lsp.get_client_by_id(id) then
    id = vim.lsp.start_client({
      name = 'quillbeat',
      cmd = M.config.cmd,
      root_dir = root,
      init_options = { quillbeat = M.config.settings },
      settings = { quillbeat = M.config.settings },
      on_init = function(client)
        client.notify('workspace/didChangeConfiguration',
          { settings = { quillbeat = M.config.settings } })
      end,
    })
    if not id then
      return nil
    end
    clients[root] = id
  end
  vim.lsp.buf_attach_client(bufnr, id)
  return id
end

return M
