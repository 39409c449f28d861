// Change stamps: ISO 8601 UTC time with milliseconds, "#", the device id. The stamps of one
// page strictly increase, within one millisecond and across a clock that steps back.

export type ChangeStamp = string;

let lastStampTime = 0;

export function newChangeStamp(deviceId: string): ChangeStamp {
  const time = Math.max(Date.now(), lastStampTime + 1);
  lastStampTime = time;
  return `${new Date(time).toISOString()}#${deviceId}`;
}

// Orders stamps as plain text, code unit by code unit; a missing stamp is lower than any.
export function compareChangeStamps(a: ChangeStamp | null | undefined, b: ChangeStamp | null | undefined): number {
  const left = a ?? "";
  const right = b ?? "";
  return left < right ? -1 : left > right ? 1 : 0;
}
