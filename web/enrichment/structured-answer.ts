// A structured answer of a task: the provider's structured-output mode with the schema sent as
// JSON Schema (field descriptions included); the answer is parsed and validated again with the
// same schema. An answer that is not JSON or does not validate fails with the client's
// NoObjectGeneratedError, which carries the raw text and, as its cause, the validator's message.
import { generateText, Output, type ModelMessage } from "ai";
import type { z } from "zod";
import type { AiRequestSettings } from "./ai-models";

export interface StructuredRequest<T> {
  schema: z.ZodType<T>;
  // Name and description of the answer, for the provider's guidance.
  name?: string;
  description?: string;
  system?: string;
  prompt?: string;
  messages?: ModelMessage[];
  abortSignal?: AbortSignal;
  // The client's own retries; its default (2) unless a caller says otherwise.
  maxRetries?: number;
}

export async function askForObject<T>(settings: AiRequestSettings, request: StructuredRequest<T>): Promise<T> {
  const output = Output.object({ schema: request.schema, name: request.name, description: request.description });
  const common = {
    ...settings,
    output,
    system: request.system,
    abortSignal: request.abortSignal,
    ...(request.maxRetries !== undefined && { maxRetries: request.maxRetries }),
  };
  const result = request.messages
    ? await generateText({ ...common, messages: request.messages })
    : await generateText({ ...common, prompt: request.prompt ?? "" });
  return result.output as T;
}
