-- Reopens the saved session in a new process and prints each value of the table as Ardour
-- shows it: "<index> <title> <saved> <reopened>".
local folder = os.getenv ("KF_SESSION")
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = load_session (folder, "reopen")
assert (s, "no session")
ARDOUR.LuaAPI.usleep (1000000)
for r in s:get_routes ():iter () do
  local p = r:nth_plugin (0)
  if not p:isnil () then
    for _, v in ipairs (dofile (os.getenv ("KF_VALUES"))) do
      print (string.format ("value %d %q %.4f %.4f", v[1], v[2], v[3], ARDOUR.LuaAPI.get_processor_param (p, v[1], true)))
    end
  end
end
io.stdout:flush ()
close_session ()
