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

// A well-formed stamp: a real UTC time with milliseconds in the fixed-width form, "#", and a
// device id of visible characters. Text from elsewhere that is not one is never compared, since
// any text above "2" would win over every real stamp.
const STAMP = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.\d{3}Z#[\x21-\x7e\u00a0-\uffff]{1,200}$/;

export function isChangeStamp(value: unknown): value is ChangeStamp {
  if (typeof value !== "string") return false;
  const parts = STAMP.exec(value);
  if (!parts) return false;
  const [year, month, day, hours, minutes, seconds] = parts.slice(1, 7).map(Number);
  if (month < 1 || month > 12 || hours > 23 || minutes > 59 || seconds > 59 || day < 1) return false;
  const lastDay = new Date(0);
  lastDay.setUTCFullYear(year, month, 0);
  return day <= lastDay.getUTCDate();
}
