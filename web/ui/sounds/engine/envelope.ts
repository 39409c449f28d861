// Envelope and stop timings on a gain parameter.
import type { Envelope } from "../sound-patch";

export const SILENT = 0.0001;
/** How long a layer without an envelope counts as. */
export const BARE_LAYER_SECONDS = 0.5;

type Param = Pick<AudioParam, "setValueAtTime" | "linearRampToValueAtTime" | "setTargetAtTime">;

/** Schedules the envelope for peak level `peak` from time `t`; answers the layer's duration. */
export function scheduleEnvelope(param: Param, peak: number, t: number, envelope?: Envelope): number {
  if (!envelope) {
    param.setValueAtTime(peak, t);
    param.setTargetAtTime(SILENT, t, 0.15);
    return BARE_LAYER_SECONDS;
  }
  const attack = envelope.attack ?? 0;
  const decay = envelope.decay ?? 0;
  const sustain = envelope.sustain ?? 0;
  const release = envelope.release ?? 0;
  param.setValueAtTime(SILENT, t);
  if (attack > 0) param.linearRampToValueAtTime(peak, t + attack);
  else param.setValueAtTime(peak, t);
  if (sustain > 0) {
    param.setTargetAtTime(Math.max(sustain * peak, SILENT), t + attack, decay / 3);
    if (release > 0) param.setTargetAtTime(SILENT, t + attack + decay, release / 3);
  } else {
    param.setTargetAtTime(SILENT, t + attack, decay / 3);
  }
  return attack + decay + release;
}

type StopParam = Param & Pick<AudioParam, "value" | "cancelScheduledValues">;

/** Fades the gain from its current value towards silence with time constant fade/3. */
export function scheduleFade(param: StopParam, now: number, fade: number): void {
  const current = param.value;
  param.cancelScheduledValues(now);
  param.setValueAtTime(current, now);
  param.setTargetAtTime(SILENT, now, fade / 3);
}

/** When sources stop after a fade. */
export function stopTime(now: number, fade: number): number {
  return now + fade + 0.05;
}
