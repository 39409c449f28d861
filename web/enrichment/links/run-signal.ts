// A run's abort signal carried into every request of the run: the fetch gets it next to its
// own signal, and the models' calls get it next to theirs.
import { wrapLanguageModel, type LanguageModelMiddleware } from "ai";
import type { FetchFunction } from "../ai-fetch";
import type { AiModels } from "../ai-models";

type WrappedModel = Parameters<typeof wrapLanguageModel>[0]["model"];

function joined(own: AbortSignal | null | undefined, run: AbortSignal): AbortSignal {
  return own ? AbortSignal.any([own, run]) : run;
}

export function fetchWithSignal(fetch: FetchFunction, signal: AbortSignal | undefined): FetchFunction {
  if (!signal) return fetch;
  return (input, init) => fetch(input, { ...init, signal: joined(init?.signal, signal) });
}

export function modelsWithSignal(models: AiModels, signal: AbortSignal | undefined): AiModels {
  if (!signal) return models;
  const middleware: LanguageModelMiddleware = {
    specificationVersion: "v3",
    transformParams: async ({ params }) => ({ ...params, abortSignal: joined(params.abortSignal, signal) }),
  };
  return {
    provider: models.provider,
    model(task) {
      const settings = models.model(task);
      return { ...settings, model: wrapLanguageModel({ model: settings.model as WrappedModel, middleware }) };
    },
    embed: (text, own) => models.embed(text, joined(own, signal)),
  };
}
