export { UI_SOUND_FILES, UiSoundPatch, type UiSoundId } from "./app-patch";
export { loadAudio, sharedAudioContext } from "./audio-context";
export { createSoundPlayer, type PlayerEnvironment, type SoundPlayer } from "./engine/player";
export type * from "./sound-patch";
export { SoundSettingsFromPreference, SoundSettingsProvider, useSoundSettings } from "./sound-settings-provider";
export { SOUNDS_SETTING_KEY, soundsSetting, soundsStore } from "./sounds-setting";
export { fetchSoundPatch, useSoundPatch, useUiSound } from "./use-sound-patch";
