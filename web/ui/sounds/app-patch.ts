// The application's sound patch: one sample per sound, played whole at full level.
import type { Sound, SoundPatch } from "./sound-patch";

export const UI_SOUND_FILES = {
  itemSaved: "saved.wav",
  itemAlreadySaved: "already-saved.wav",
  itemFailed: "failed.wav",
  taskFinished: "finished.wav",
  reminderSet: "reminder.wav",
  itemTrashed: "trashed.wav",
  itemDeleted: "deleted.wav",
  itemRestored: "restored.wav",
  undone: "undone.wav",
  filed: "filed.wav",
  unfiled: "unfiled.wav",
  favorited: "favorited.wav",
  unfavorited: "unfavorited.wav",
  copied: "copied.wav",
} as const;

export type UiSoundId = keyof typeof UI_SOUND_FILES;

function sample(file: string): Sound {
  return { source: { type: "sample", url: `/sounds/${file}` }, envelope: { decay: 0.01, sustain: 1 }, gain: 1 };
}

export const UiSoundPatch: SoundPatch<UiSoundId> = {
  name: "Quarn",
  sounds: Object.fromEntries(
    Object.entries(UI_SOUND_FILES).map(([id, file]) => [id, sample(file)]),
  ) as Record<UiSoundId, Sound>,
};
