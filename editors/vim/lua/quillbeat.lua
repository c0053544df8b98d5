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
local told_missing = false

-- Said once per session: without the server a score gets its colours and
-- :make, but no diagnostics, hovers, fixes or channel map.
local function tell_missing()
  if told_missing then
    return
  end
  told_missing = true
  -- One line, short enough for a terminal of 80 columns: no prompt to press
  -- Enter. It says what to do, for no doc of the sources is on the disk.
  vim.notify(string.format('quillbeat: %s not found; install it or set g:quillbeat_lsp_program',
    M.config.cmd[1]), vim.log.levels.WARN)
end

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
    tell_missing()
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
      on_attach = function(client, attached)
        -- Who plays each section, above its header: Neovim shows code lenses
        -- only when asked for them, so ask on attach and after each edit.
        if not client.server_capabilities.codeLensProvider then
          return
        end
        vim.lsp.codelens.refresh()
        vim.api.nvim_create_autocmd({ 'BufEnter', 'InsertLeave', 'TextChanged' }, {
          buffer = attached,
          callback = function()
            vim.lsp.codelens.refresh()
          end,
        })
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

local function section_item(bufnr, label, section)
  if section == vim.NIL or not section then
    return { text = label .. ' -', valid = 0 }
  end
  local start = section.range.start
  -- The server counts characters in UTF-16 units, as Neovim's client asks.
  local line = vim.api.nvim_buf_get_lines(bufnr, start.line, start.line + 1, false)[1] or ''
  return {
    bufnr = bufnr,
    lnum = start.line + 1,
    col = vim.str_byteindex(line, start.character, true) + 1,
    text = label .. section.name .. '  ' .. section.contentKey,
  }
end

-- :QuillbeatChannels: the 18 output channels, each with the section that
-- plays it, then the sections no channel plays, in the location list; <CR>
-- on a line goes to the section's header.
function M.channels(bufnr)
  bufnr = bufnr or vim.api.nvim_get_current_buf()
  local client
  for _, attached in pairs(vim.lsp.buf_get_clients(bufnr)) do
    if attached.name == 'quillbeat' then
      client = attached
    end
  end
  if not client then
    tell_missing()
    vim.notify('quillbeat: the channel map comes from quillbeat-lsp, which serves no score here.',
      vim.log.levels.WARN)
    return nil
  end
  local answer = client.request_sync('quillbeat/channelMap',
    { textDocument = { uri = vim.uri_from_bufnr(bufnr) } }, 5000, bufnr)
  if not answer or answer.err or answer.result == vim.NIL or not answer.result then
    vim.notify('quillbeat: no channel map: ' .. vim.inspect(answer and answer.err), vim.log.levels.WARN)
    return nil
  end
  local items = {}
  for _, channel in ipairs(answer.result.channels) do
    table.insert(items, section_item(bufnr, string.format('%-5s ', channel.channel), channel.section))
  end
  table.insert(items, { text = 'Played on no channel:' .. (#answer.result.unplayed == 0 and ' none' or ''),
    valid = 0 })
  for _, section in ipairs(answer.result.unplayed) do
    table.insert(items, section_item(bufnr, '      ', section))
  end
  local title = 'Channels of ' .. vim.fn.fnamemodify(vim.api.nvim_buf_get_name(bufnr), ':t')
  vim.fn.setloclist(0, {}, ' ', { title = title, items = items })
  vim.cmd('lopen')
  return items
end

return M
