// What the engine core tells the audio module (installed with SetIAudio when the module loads,
// null while it is absent): pausing, the application quitting and single-mode scene changes.
#pragma once

class IAudio
{
public:
    IAudio() = default;
    IAudio(const IAudio&) = delete;
    IAudio& operator=(const IAudio&) = delete;
    virtual ~IAudio() = default;

    virtual void SetPause(bool paused) = 0;
    virtual void OnApplicationQuit() = 0;
    // A single-mode scene load is replacing the loaded scenes.
    virtual void OnSingleSceneChange() = 0;
};
