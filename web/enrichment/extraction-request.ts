// The extraction request shared by every kind: the prompt with the candidate pictures, retries
// of every failure with back-off, and the schema-repair conversation that shows the model its
// failed answer and the validator's message.
import { NoObjectGeneratedError, TypeValidationError, type ModelMessage, type UserContent } from "ai";
import type { z } from "zod";
import type { AiModels } from "./ai-models";
import type { AiTaskId } from "./ai-tasks";
import type { KeptCandidate } from "./page-evidence";
import { mostFrequentError } from "./prompt-template";
import { askForObject } from "./structured-answer";
import { ExtractionSettings } from "./extraction-schemas";

export const UNSEEN_CANDIDATE = "This image exists but could not be downloaded for you to see. Judge it only by its source and alt text.";
export const REPAIR_OPENING = "Your answer did not match the required schema:";
export const REPAIR_CLOSING =
  "Answer again with the corrected JSON object only. Use only the page evidence; when it lacks a required fact, do not invent one.";

export interface ExtractionTiming {
  sleep?: (ms: number) => Promise<void>;
  random?: () => number;
}

export interface ExtractionRequest<T> extends ExtractionTiming {
  models: AiModels;
  task: AiTaskId;
  prompt: string;
  candidates: readonly KeptCandidate[];
  schema: z.ZodType<T>;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function candidateLine(candidate: KeptCandidate, index: number): string {
  const alt = candidate.alt ? ` Alt text: ${candidate.alt}` : "";
  return `Candidate ${index}. Source: ${candidate.source}.${alt}`;
}

export function firstMessage(prompt: string, candidates: readonly KeptCandidate[]): ModelMessage {
  const content: Exclude<UserContent, string> = [{ type: "text", text: prompt }];
  candidates.forEach((candidate, index) => {
    content.push({ type: "text", text: candidateLine(candidate, index) });
    if (candidate.picture) content.push({ type: "image", image: candidate.picture.bytes, mediaType: candidate.picture.mediaType });
    else content.push({ type: "text", text: UNSEEN_CANDIDATE });
  });
  return { role: "user", content };
}

// The validator's own messages when the answer failed validation, else the failure's message.
export function validatorMessage(error: NoObjectGeneratedError): string {
  const cause = error.cause;
  if (TypeValidationError.isInstance(cause)) {
    const issues = (cause.cause as { issues?: { message: string }[] } | undefined)?.issues;
    if (Array.isArray(issues) && issues.length > 0) return issues.map((issue) => issue.message).join("\n");
    return cause.message;
  }
  if (cause instanceof Error) return cause.message;
  return error.message;
}

export function repairMessages(first: ModelMessage, failed: NoObjectGeneratedError & { text: string }): ModelMessage[] {
  return [
    first,
    { role: "assistant", content: failed.text },
    { role: "user", content: [REPAIR_OPENING, validatorMessage(failed), REPAIR_CLOSING].join("\n\n") },
  ];
}

// Up to three attempts; every failure is retried. The last error reaching the caller is the
// most frequent one, by message.
export async function requestExtraction<T>(request: ExtractionRequest<T>): Promise<T> {
  const sleep = request.sleep ?? wait;
  const random = request.random ?? Math.random;
  const first = firstMessage(request.prompt, request.candidates);
  const errors: unknown[] = [];
  let messages: ModelMessage[] = [first];
  for (let attempt = 0; attempt <= ExtractionSettings.modelRetries; attempt++) {
    if (attempt > 0) await sleep(Math.min(5_000, 1_000 * 2 ** (attempt - 1) * (1 + random())));
    try {
      return await askForObject(request.models.model(request.task), { schema: request.schema, messages, maxRetries: 0 });
    } catch (error) {
      errors.push(error);
      if (NoObjectGeneratedError.isInstance(error) && typeof error.text === "string") {
        messages = repairMessages(first, error as NoObjectGeneratedError & { text: string });
      }
    }
  }
  throw mostFrequentError(errors);
}

// A text within the limit unchanged; otherwise cut before the limit at a word, with trailing
// punctuation removed and "…" added.
export function cutText(text: string, limit: number): string {
  const characters = [...text];
  if (characters.length <= limit) return text;
  let head = characters.slice(0, limit - 1).join("");
  const space = head.lastIndexOf(" ");
  if (space > 0) head = head.slice(0, space);
  return `${head.replace(/[\s,;:.!?-]+$/, "")}…`;
}

export function readingMinutes(markdown: string): number {
  const plain = markdown.replace(/[`*_>#[\]()~-]/g, " ");
  const words = plain.match(/[\p{L}\p{N}]+(?:['’][\p{L}\p{N}]+)*/gu) ?? [];
  return Math.max(1, Math.ceil(words.length / ExtractionSettings.wordsPerMinute));
}
