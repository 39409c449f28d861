// The page's one audio context, made on first use, made again once closed and resumed when
// suspended. Where none can be made the answer is undefined and the sounds stay silent.

let shared: AudioContext | undefined;

export function sharedAudioContext(): AudioContext | undefined {
  try {
    if (typeof AudioContext === "undefined") return undefined;
    if (!shared || shared.state === "closed") shared = new AudioContext();
    if (shared.state === "suspended") shared.resume().catch(() => {});
    return shared;
  } catch {
    return undefined;
  }
}

/** Fetches and decodes a sample. */
export async function loadAudio(url: string, context: BaseAudioContext): Promise<AudioBuffer> {
  const answer = await fetch(url);
  if (!answer.ok) throw new Error(`Failed to load ${url}: ${answer.status}`);
  return context.decodeAudioData(await answer.arrayBuffer());
}
