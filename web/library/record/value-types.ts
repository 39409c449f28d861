// Value types shared by the item record's schemas.
import dayjs from "dayjs";
import { z } from "zod";

export const text = z.string();

/** An integer from 0 to 2^53−1. */
export const count = z.int().min(0).max(Number.MAX_SAFE_INTEGER);

/** An integer from 1 to 2^53−1. */
export const positiveCount = z.int().min(1).max(Number.MAX_SAFE_INTEGER);

/** A finite number ≥ 0. */
export const nonNegativeNumber = z.number().min(0);

const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;
export const hexColour = z.string().regex(HEX_COLOUR);

export function isHttpUrl(value: string): boolean {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return false;
  }
  return url.protocol === "http:" || url.protocol === "https:";
}

export function isRootRelativePath(value: string): boolean {
  return value.startsWith("/") && !value.startsWith("//");
}

const ITEM_FILE_PATH = /^files\/[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/;

/** A file inside the item's own `files` folder. */
export function isItemFilePath(value: string): boolean {
  return ITEM_FILE_PATH.test(value);
}

export function isImageSource(value: string): boolean {
  return isRootRelativePath(value) || isHttpUrl(value) || isItemFilePath(value);
}

export const httpUrl = z.string().refine(isHttpUrl, "Expected an http or https URL");
export const rootRelativePath = z.string().refine(isRootRelativePath, "Expected a root-relative path");
export const itemFilePath = z.string().refine(isItemFilePath, "Expected an item file path");
export const imageSource = z.string().refine(isImageSource, "Expected an image source");

/** Text that the date library reads as a valid date and time. */
export const dateTimeText = z.string().refine((value) => dayjs(value).isValid(), "Expected a date and time");

const UTC_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})T([01]\d|2[0-3]):([0-5]\d)(?::[0-5]\d(?:\.\d+)?)?Z$/;

function isCalendarDate(year: number, month: number, day: number): boolean {
  if (month < 1 || month > 12 || day < 1) return false;
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const days = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
  return day <= days;
}

export function isUtcDateTime(value: string): boolean {
  const match = UTC_DATE_TIME.exec(value);
  if (!match) return false;
  return isCalendarDate(Number(match[1]), Number(match[2]), Number(match[3]));
}

/** A calendar-valid date and time ending in Z; numeric offsets are refused. */
export const utcDateTime = z.string().refine(isUtcDateTime, "Expected a UTC date and time");

const NUMERIC_OFFSET = /[+-]\d{2}:\d{2}$/;

/** A date and time ending in an explicit numeric offset such as +02:00; Z is refused. */
export const offsetDateTime = z
  .string()
  .refine((value) => NUMERIC_OFFSET.test(value) && dayjs(value).isValid(), "Expected a date and time with an offset");
