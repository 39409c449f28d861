// The recording's container, bit rate and microphone settings, and the voice-note file made
// from a finished recording.
export const RECORDING_TYPES = ["audio/mp4;codecs=mp4a.40.2", "audio/mp4", "audio/webm"] as const;
export const RECORDING_BITS_PER_SECOND = 64_000;
export const MICROPHONE_CONSTRAINTS: MediaStreamConstraints = { audio: { echoCancellation: true, noiseSuppression: true } };
export const VOICE_NOTE_NAME = "Voice note";

// The first type the web view records, or none to take the recorder's default.
export function recordingType(isTypeSupported: (type: string) => boolean): string | undefined {
  return RECORDING_TYPES.find((type) => {
    try {
      return isTypeSupported(type);
    } catch {
      return false;
    }
  });
}

const EXTENSIONS: Record<string, string> = { "audio/mp4": "m4a", "audio/webm": "webm", "audio/ogg": "ogg" };

// A MIME type without its parameters, in lower case.
export function mimeEssence(type: string): string {
  return type.split(";", 1)[0].trim().toLowerCase();
}

export function voiceNoteFile(recording: Blob, lastModified: number): File {
  const essence = mimeEssence(recording.type);
  const extension = EXTENSIONS[essence] ?? "m4a";
  return new File([recording], `${VOICE_NOTE_NAME}.${extension}`, { type: essence || "audio/mp4", lastModified });
}
