// GitHub repositories, profiles, issues and pull requests read anonymously through the REST
// API, with one retry after a rate-limit wait.
import { z } from "zod";
import type { ItemContentOf } from "../../library/record/item-content";
import type { FetchFunction } from "../ai-fetch";
import { PAGE_BODY_LIMIT_BYTES, PAGE_TOO_LARGE_MESSAGE, readCappedBytes, readCappedText } from "../capped-body";
import { endpointUrl } from "./platform-endpoints";
import { longDate } from "./post-text";
import { defined, type ClassificationOf, type PlatformResult } from "./platform-steps";

export type GitHubDetails = ClassificationOf<"github">["github"];
type GitHubContent = ItemContentOf<"github">;
type Without<T> = T extends unknown ? Omit<T, "kind"> : never;
export type GitHubAnswer = Without<Exclude<GitHubContent, { subtype: "discussion" }>>;

export const GITHUB_USER_AGENT = "Quarn";
// A wait longer than this would outlast the link's preparation, so the request fails instead.
export const GITHUB_LONGEST_RATE_LIMIT_WAIT_MS = 60_000;
const SECONDARY_LIMIT_WAIT_MS = 60_000;

export class GitHubRequestError extends Error {
  constructor(
    message: string,
    readonly status?: number,
  ) {
    super(message);
    this.name = "GitHubRequestError";
  }
}

export interface GitHubLoaderOptions {
  fetch: FetchFunction;
  // The API's origin, a setting of the window.
  apiOrigin: string;
  sleep?: (ms: number, signal?: AbortSignal) => Promise<void>;
  now?: () => number;
  longestWaitMs?: number;
}

export interface GitHubCallOptions {
  signal?: AbortSignal;
}

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

// A wait that the run's abort signal ends at once.
export function abortableSleep(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(abortReason(signal));
    const timer = setTimeout(() => {
      signal?.removeEventListener("abort", onAbort);
      resolve();
    }, ms);
    const onAbort = () => {
      clearTimeout(timer);
      reject(abortReason(signal as AbortSignal));
    };
    signal?.addEventListener("abort", onAbort, { once: true });
  });
}

// The wait GitHub names for an exhausted quota or a secondary limit; none for other answers.
export function rateLimitWaitMs(response: Response, body: string, now: number): number | undefined {
  if (response.status !== 403 && response.status !== 429) return undefined;
  const retryAfter = response.headers.get("retry-after");
  if (retryAfter !== null && /^\d+$/.test(retryAfter.trim())) return Number(retryAfter.trim()) * 1000;
  if (response.headers.get("x-ratelimit-remaining") === "0") {
    const reset = Number(response.headers.get("x-ratelimit-reset"));
    return Number.isFinite(reset) ? Math.max(0, reset * 1000 - now) : SECONDARY_LIMIT_WAIT_MS;
  }
  if (/rate limit/i.test(body)) return SECONDARY_LIMIT_WAIT_MS;
  return undefined;
}

// The page number of the rel="last" link, if there is one.
export function lastPageNumber(link: string | null): number | undefined {
  if (!link) return undefined;
  for (const part of link.split(",")) {
    if (!/rel="last"/.test(part)) continue;
    const page = /[?&]page=(\d+)/.exec(part);
    if (page) return Number(page[1]);
  }
  return undefined;
}

const count = z.number().int().nonnegative();
const nullableText = z.string().nullish();
const owner = z.object({ login: z.string(), avatar_url: z.string().optional() });
const repositorySchema = z.object({
  name: z.string(),
  owner,
  description: nullableText,
  stargazers_count: count.optional(),
  forks_count: count.optional(),
});
const profileSchema = z.object({
  login: z.string(),
  name: nullableText,
  avatar_url: z.string().optional(),
  bio: nullableText,
  followers: count.optional(),
  public_repos: count.optional(),
});
const threadSchema = z.object({
  title: z.string(),
  number: count,
  user: owner.nullish(),
  comments: count.optional(),
  created_at: z.string(),
  state: z.string(),
  pull_request: z.unknown().optional(),
  merged_at: nullableText,
  draft: z.boolean().nullish(),
});
const languagesSchema = z.record(z.string(), count);
const searchSchema = z.object({ total_count: count });

export class GitHubLoader {
  private readonly sleep: (ms: number, signal?: AbortSignal) => Promise<void>;
  private readonly now: () => number;
  private readonly longestWaitMs: number;

  constructor(private readonly options: GitHubLoaderOptions) {
    this.sleep = options.sleep ?? abortableSleep;
    this.now = options.now ?? Date.now;
    this.longestWaitMs = options.longestWaitMs ?? GITHUB_LONGEST_RATE_LIMIT_WAIT_MS;
  }

  async load(details: GitHubDetails, call: GitHubCallOptions = {}): Promise<GitHubAnswer> {
    switch (details.subtype) {
      case "repository":
        return { subtype: "repository", repository: await this.repository(details.owner, details.repository, call) };
      case "profile":
        return { subtype: "profile", profile: await this.profile(details.username, call) };
      case "issue":
        return { subtype: "issue", issue: await this.issue(details.owner, details.repository, details.number, call) };
      case "pull-request":
        return { subtype: "pull-request", pullRequest: await this.pullRequest(details.owner, details.repository, details.number, call) };
      case "discussion":
        throw new GitHubRequestError("GitHub discussions can't be loaded without a token.");
    }
  }

  // The README as text; none when the repository has none or it is not text.
  async readReadme(owner: string, repository: string, call: GitHubCallOptions = {}): Promise<string | undefined> {
    const response = await this.request(`/repos/${segment(owner)}/${segment(repository)}/readme`, {}, call, "application/vnd.github.raw", [404]);
    if (response.status === 404) {
      await response.body?.cancel().catch(() => undefined);
      return undefined;
    }
    const type = response.headers.get("content-type") ?? "";
    if (/json|image\/|octet-stream/i.test(type)) {
      await response.body?.cancel().catch(() => undefined);
      return undefined;
    }
    const bytes = (await readCappedBytes(response, PAGE_BODY_LIMIT_BYTES, PAGE_TOO_LARGE_MESSAGE)) ?? new Uint8Array();
    try {
      const text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
      return text.includes("\u0000") ? undefined : text;
    } catch {
      return undefined;
    }
  }

  private async repository(ownerName: string, name: string, call: GitHubCallOptions) {
    const base = `/repos/${segment(ownerName)}/${segment(name)}`;
    const [repository, languages, contributors, issues] = await Promise.all([
      this.json(base, {}, call, repositorySchema),
      this.languages(base, call),
      this.contributors(base, call),
      this.json("/search/issues", { q: `repo:${ownerName}/${name} is:issue is:open`, per_page: "1" }, call, searchSchema),
    ]);
    return defined({
      owner: repository.owner.login,
      repository: repository.name,
      avatar: repository.owner.avatar_url,
      description: repository.description ?? undefined,
      stats: defined({ contributors, issues: issues.total_count, stars: repository.stargazers_count, forks: repository.forks_count }),
      languages,
    });
  }

  private async profile(username: string, call: GitHubCallOptions) {
    const profile = await this.json(`/users/${segment(username)}`, {}, call, profileSchema);
    return defined({
      name: profile.name?.trim() ? profile.name : profile.login,
      username: profile.login,
      avatar: profile.avatar_url,
      bio: profile.bio ?? undefined,
      followers: profile.followers,
      repositories: profile.public_repos,
    });
  }

  private async issue(ownerName: string, name: string, number: number, call: GitHubCallOptions) {
    const base = `/repos/${segment(ownerName)}/${segment(name)}`;
    const [issue, languages] = await Promise.all([this.json(`${base}/issues/${number}`, {}, call, threadSchema), this.languages(base, call)]);
    if (issue.pull_request !== undefined && issue.pull_request !== null) {
      throw new GitHubRequestError("GitHub returned a pull request for an issue URL.");
    }
    return { ...threadFields(ownerName, name, issue, languages), state: issue.state === "closed" ? ("closed" as const) : ("open" as const) };
  }

  private async pullRequest(ownerName: string, name: string, number: number, call: GitHubCallOptions) {
    const base = `/repos/${segment(ownerName)}/${segment(name)}`;
    const [pull, languages] = await Promise.all([this.json(`${base}/pulls/${number}`, {}, call, threadSchema), this.languages(base, call)]);
    const state = pull.merged_at ? "merged" : pull.draft ? "draft" : pull.state === "closed" ? "closed" : "open";
    return { ...threadFields(ownerName, name, pull, languages), state } as const;
  }

  private async languages(base: string, call: GitHubCallOptions) {
    const languages = await this.json(`${base}/languages`, {}, call, languagesSchema);
    return Object.entries(languages).map(([name, bytes]) => ({ name, bytes }));
  }

  // The last page of a one-per-page listing, else the entries returned (none for an empty repository).
  private async contributors(base: string, call: GitHubCallOptions): Promise<number> {
    const response = await this.request(`${base}/contributors`, { per_page: "1", anon: "true" }, call);
    const last = lastPageNumber(response.headers.get("link"));
    const text = await readCappedText(response);
    if (last !== undefined) return last;
    if (text.trim() === "") return 0;
    const entries: unknown = JSON.parse(text);
    return Array.isArray(entries) ? entries.length : 0;
  }

  private async json<T>(path: string, query: Record<string, string>, call: GitHubCallOptions, schema: z.ZodType<T>): Promise<T> {
    const response = await this.request(path, query, call);
    const parsed = schema.safeParse(JSON.parse(await readCappedText(response)));
    if (!parsed.success) throw new GitHubRequestError(`GitHub answered ${path} in an unexpected form.`);
    return parsed.data;
  }

  // One request, retried once after the wait a rate limit names; other failures throw with their status.
  private async request(
    path: string,
    query: Record<string, string>,
    call: GitHubCallOptions,
    accept = "application/vnd.github+json",
    passing: number[] = [],
  ): Promise<Response> {
    const url = endpointUrl(this.options.apiOrigin, path, query);
    for (let attempt = 0; ; attempt++) {
      const response = await this.options.fetch(url, {
        method: "GET",
        headers: { accept, "user-agent": GITHUB_USER_AGENT },
        signal: call.signal,
      });
      if (response.ok || passing.includes(response.status)) return response;
      const body = await readCappedText(response).catch(() => "");
      const wait = rateLimitWaitMs(response, body, this.now());
      if (wait === undefined) throw new GitHubRequestError(`GitHub answered HTTP ${response.status} for ${path}.`, response.status);
      if (attempt > 0 || wait > this.longestWaitMs) {
        throw new GitHubRequestError(`GitHub's rate limit was reached for ${path}.`, response.status);
      }
      await this.sleep(wait, call.signal);
    }
  }
}

function segment(value: string): string {
  return encodeURIComponent(value);
}

function threadFields(ownerName: string, name: string, thread: z.output<typeof threadSchema>, languages: { name: string; bytes: number }[]) {
  if (!thread.user) throw new GitHubRequestError("GitHub response did not include an author.");
  return {
    owner: ownerName,
    repository: name,
    title: thread.title,
    number: thread.number,
    author: defined({ login: thread.user.login, avatar: thread.user.avatar_url }),
    comments: thread.comments ?? 0,
    openedOn: longDate(thread.created_at) ?? thread.created_at,
    languages,
  };
}

// The item and preview of a loaded GitHub page.
export function gitHubResult(classification: ClassificationOf<"github">, answer: GitHubAnswer): PlatformResult {
  let title: string;
  let description: string | undefined;
  let image: string | undefined;
  switch (answer.subtype) {
    case "repository":
      title = `${answer.repository.owner}/${answer.repository.repository}`;
      description = answer.repository.description;
      image = answer.repository.avatar;
      break;
    case "profile":
      title = `${answer.profile.name} (@${answer.profile.username})`;
      description = answer.profile.bio;
      image = answer.profile.avatar;
      break;
    case "issue":
      title = answer.issue.title;
      image = answer.issue.author.avatar;
      break;
    case "pull-request":
      title = answer.pullRequest.title;
      image = answer.pullRequest.author.avatar;
      break;
  }
  const content = { kind: "github", ...answer } as GitHubContent;
  return {
    classification,
    item: { title, content },
    preview: defined({ url: classification.normalizedUrl, title, description, image, siteName: "GitHub" }),
  };
}
