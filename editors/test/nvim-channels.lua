-- Opens each score of SCORES (one a line) with the server attached, runs
-- :QuillbeatChannels and writes the location list it made to DUMP_TO: "score
-- NAME", "title TITLE", then "LINE:COL TEXT" per entry (0:0 for a line that
-- goes nowhere). Exits with an error status on any error message.
local support = dofile(vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':h') .. '/nvim-support.lua')
local out = {}
for score in os.getenv('SCORES'):gmatch('[^\n]+') do
  vim.cmd('edit ' .. vim.fn.fnameescape(score))
  local window = vim.api.nvim_get_current_win()
  support.wait_for_client()
  vim.cmd('QuillbeatChannels')
  table.insert(out, 'score ' .. vim.fn.fnamemodify(score, ':t'))
  table.insert(out, 'title ' .. vim.fn.getloclist(window, { title = 1 }).title)
  for _, item in ipairs(vim.fn.getloclist(window)) do
    local place = item.valid == 1 and (item.lnum .. ':' .. item.col) or '0:0'
    table.insert(out, place .. ' ' .. item.text)
  end
  vim.cmd('lclose')
end
support.finish(out)
