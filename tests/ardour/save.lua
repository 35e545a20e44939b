-- Creates a session with one track holding the plug-in, sets one value of each kind from the
-- host (a performance slot, a session parameter, a synth part's parameter) and saves it.
local folder = os.getenv ("KF_SESSION")
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (folder, "reopen", 48000)
assert (s, "no session")
local tracks = s:new_audio_track (1, 2, nil, 1, "kf", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local p = ARDOUR.LuaAPI.new_plugin (s, "Knobforge-Reruzov", ARDOUR.PluginType.VST3, "")
assert (not p:isnil (), "the plug-in is not found")
tracks:front ():add_processor_by_index (p, 0, nil, true)
for _, v in ipairs (dofile (os.getenv ("KF_VALUES"))) do
  ARDOUR.LuaAPI.set_processor_param (p, v[1], v[3])
end
ARDOUR.LuaAPI.usleep (1000000)
s:save_state ("", false, false, false, false, false)
close_session ()
