// Prompt templates: a placeholder is a name of letters, digits and underscores between double
// braces; a name without a value becomes empty text.
export function fillTemplate(template: string, values: Record<string, string | undefined>): string {
  return template.replace(/\{\{([A-Za-z0-9_]+)\}\}/g, (_whole, name: string) => values[name] ?? "");
}

// The most frequent of the errors, compared by message; on a tie, the later one.
export function mostFrequentError(errors: readonly unknown[]): unknown {
  const message = (error: unknown) => (error instanceof Error ? error.message : String(error));
  const counts = new Map<string, number>();
  for (const error of errors) counts.set(message(error), (counts.get(message(error)) ?? 0) + 1);
  let chosen: unknown;
  let best = 0;
  for (const error of errors) {
    const count = counts.get(message(error)) ?? 0;
    if (count >= best) {
      chosen = error;
      best = count;
    }
  }
  return chosen;
}

export const randomBackOff = (random: () => number) => 1 + random();
