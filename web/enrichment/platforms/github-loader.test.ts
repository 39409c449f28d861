import { afterAll, beforeAll, beforeEach, describe, expect, it, test } from "vitest";
import { recognizeLink } from "../../library/sources/link-recognisers";
import { startPageServer, type PageHandler, type PageServer } from "../../test/page-server";
import { platformFetch, type PlatformFetch } from "../../test/platform-fetch";
import { GitHubLoader, gitHubResult, lastPageNumber, rateLimitWaitMs, type GitHubDetails } from "./github-loader";
import { endpointUrl } from "./platform-endpoints";
import type { ClassificationOf } from "./platform-steps";

process.env.TZ = "UTC";

let server: PageServer;
let network: PlatformFetch;
let waits: number[];

const json =
  (body: unknown, headers: Record<string, string> = {}, status = 200): PageHandler =>
  (_request, response) =>
    response.writeHead(status, { "content-type": "application/json; charset=utf-8", ...headers }).end(JSON.stringify(body));

function route(path: string, handler: PageHandler, query: Record<string, string> = {}) {
  const url = new URL(endpointUrl(server.origin, path, query));
  server.route(url.pathname + url.search, handler);
}

const loader = () =>
  new GitHubLoader({
    fetch: network.fetch,
    apiOrigin: server.origin,
    sleep: async (ms) => void waits.push(ms),
    now: () => 1_700_000_000_000,
  });

function classification(address: string): ClassificationOf<"github"> {
  return recognizeLink(address) as ClassificationOf<"github">;
}

const details = (address: string): GitHubDetails => classification(address).github;

function repositoryRoutes(name: string, contributors: PageHandler) {
  route(`/repos/ada/${name}`, json({ name, owner: { login: "ada", avatar_url: "https://avatars.example/ada.png" }, description: null, stargazers_count: 42, forks_count: 7 }));
  route(`/repos/ada/${name}/languages`, json({ TypeScript: 9000, "C++": 1200 }));
  route(`/repos/ada/${name}/contributors`, contributors, { per_page: "1", anon: "true" });
  route("/search/issues", json({ total_count: 5, items: [] }), { q: `repo:ada/${name} is:issue is:open`, per_page: "1" });
}

beforeAll(async () => {
  server = await startPageServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  network = platformFetch(server.origin);
  waits = [];
});

describe("repositories", () => {
  test.each([
    ["no contributors and no link header", (_q: unknown, r: import("node:http").ServerResponse) => r.writeHead(204).end(), 0],
    ["a last contributors page of 1234", json([{ login: "ada" }], { link: '<https://api.github.test/repositories/1/contributors?per_page=1&anon=true&page=2>; rel="next", <https://api.github.test/repositories/1/contributors?per_page=1&anon=true&page=1234>; rel="last"' }), 1234],
    ["one contributor on a single page", json([{ login: "ada" }]), 1],
  ] as const)("%s", async (_case, contributors, expected) => {
    const name = `engine-${expected}`;
    repositoryRoutes(name, contributors as PageHandler);
    const answer = await loader().load(details(`https://github.com/ada/${name}`));
    expect(answer).toEqual({
      subtype: "repository",
      repository: {
        owner: "ada",
        repository: name,
        avatar: "https://avatars.example/ada.png",
        stats: { contributors: expected, issues: 5, stars: 42, forks: 7 },
        languages: [
          { name: "TypeScript", bytes: 9000 },
          { name: "C++", bytes: 1200 },
        ],
      },
    });
  });

  it("asks anonymously with the Quarn user agent and gives the repository result", async () => {
    repositoryRoutes("lamp", json([]));
    const found = classification("https://github.com/ada/lamp");
    const result = gitHubResult(found, await loader().load(found.github));
    expect(result.item?.title).toBe("ada/lamp");
    expect(result.preview).toEqual({ url: "https://github.com/ada/lamp", title: "ada/lamp", image: "https://avatars.example/ada.png", siteName: "GitHub" });
    for (const request of network.requests) {
      expect(request.headers.get("user-agent")).toBe("Quarn");
      expect(request.headers.has("authorization")).toBe(false);
    }
    expect(network.requests).toHaveLength(4);
  });
});

describe("profiles, issues and pull requests", () => {
  beforeEach(() => {
    route("/repos/ada/lamp/languages", json({ Rust: 10 }));
  });

  it("reads a profile with its name, else its login", async () => {
    route("/users/grace", json({ login: "grace", name: null, avatar_url: "https://avatars.example/g.png", bio: "Compilers", followers: 3, public_repos: 9 }));
    const found = classification("https://github.com/grace");
    const result = gitHubResult(found, await loader().load(found.github));
    expect(result.item?.content).toEqual({
      kind: "github",
      subtype: "profile",
      profile: { name: "grace", username: "grace", avatar: "https://avatars.example/g.png", bio: "Compilers", followers: 3, repositories: 9 },
    });
    expect(result.item?.title).toBe("grace (@grace)");
    expect(result.preview.description).toBe("Compilers");
  });

  it("reads an issue with its opening day written out", async () => {
    route(
      "/repos/ada/lamp/issues/12",
      json({ title: "Flicker", number: 12, user: { login: "bob", avatar_url: "https://avatars.example/b.png" }, comments: 4, created_at: "2024-03-05T10:00:00Z", state: "open" }),
    );
    const answer = await loader().load(details("https://github.com/ada/lamp/issues/12"));
    expect(answer).toEqual({
      subtype: "issue",
      issue: {
        owner: "ada",
        repository: "lamp",
        title: "Flicker",
        number: 12,
        author: { login: "bob", avatar: "https://avatars.example/b.png" },
        comments: 4,
        openedOn: "March 5, 2024",
        state: "open",
        languages: [{ name: "Rust", bytes: 10 }],
      },
    });
  });

  it("refuses an issue address that GitHub answers with a pull request", async () => {
    route("/repos/ada/lamp/issues/13", json({ title: "A change", number: 13, user: { login: "bob" }, comments: 0, created_at: "2024-03-05T10:00:00Z", state: "open", pull_request: { url: "x" } }));
    await expect(loader().load(details("https://github.com/ada/lamp/issues/13"))).rejects.toThrow("GitHub returned a pull request for an issue URL.");
  });

  it("refuses a thread without an author", async () => {
    route("/repos/ada/lamp/pulls/14", json({ title: "Ghost", number: 14, user: null, comments: 0, created_at: "2024-03-05T10:00:00Z", state: "open" }));
    await expect(loader().load(details("https://github.com/ada/lamp/pull/14"))).rejects.toThrow("GitHub response did not include an author.");
  });

  test.each([
    ["a merged draft", { merged_at: "2024-04-01T00:00:00Z", draft: true, state: "closed" }, "merged"],
    ["an open draft", { merged_at: null, draft: true, state: "open" }, "draft"],
    ["a closed change", { merged_at: null, draft: false, state: "closed" }, "closed"],
    ["an open change", { merged_at: null, draft: false, state: "open" }, "open"],
  ])("a pull request: %s is %s", async (_case, fields, state) => {
    const number = 20 + ["merged", "draft", "closed", "open"].indexOf(state);
    route(`/repos/ada/lamp/pulls/${number}`, json({ title: "Change", number, user: { login: "bob" }, comments: 1, created_at: "2024-03-05T10:00:00Z", ...fields }));
    const answer = await loader().load(details(`https://github.com/ada/lamp/pull/${number}`));
    expect(answer.subtype === "pull-request" && answer.pullRequest.state).toBe(state);
  });

  it("fails at once for a discussion, without a request", async () => {
    await expect(loader().load(details("https://github.com/ada/lamp/discussions/3"))).rejects.toThrow("GitHub discussions can't be loaded without a token.");
    expect(network.requests).toHaveLength(0);
  });
});

describe("the rate limit", () => {
  it("waits the time GitHub names and asks once more", async () => {
    let calls = 0;
    route("/users/busy", (_q, r) => {
      calls += 1;
      if (calls === 1) r.writeHead(403, { "x-ratelimit-remaining": "0", "x-ratelimit-reset": String(1_700_000_000 + 20) }).end('{"message":"API rate limit exceeded"}');
      else json({ login: "busy" })(_q, r);
    });
    const answer = await loader().load(details("https://github.com/busy"));
    expect(answer.subtype === "profile" && answer.profile.username).toBe("busy");
    expect(waits).toEqual([20_000]);
    expect(calls).toBe(2);
  });

  it("fails on a second limit", async () => {
    route("/users/stuck", json({ message: "You have exceeded a secondary rate limit" }, { "retry-after": "3" }, 429));
    await expect(loader().load(details("https://github.com/stuck"))).rejects.toThrow("GitHub's rate limit was reached");
    expect(waits).toEqual([3_000]);
    expect(server.requests.filter((request) => request.path === "/users/stuck")).toHaveLength(2);
  });

  it("fails at once when the named wait would outlast the preparation", async () => {
    route("/users/later", json({ message: "API rate limit exceeded" }, { "x-ratelimit-remaining": "0", "x-ratelimit-reset": String(1_700_000_000 + 3600) }, 403));
    await expect(loader().load(details("https://github.com/later"))).rejects.toThrow("GitHub's rate limit was reached");
    expect(waits).toEqual([]);
  });

  it("ends the wait when the run is aborted", async () => {
    route("/users/slow", json({ message: "secondary rate limit" }, { "retry-after": "30" }, 403));
    const controller = new AbortController();
    const real = new GitHubLoader({ fetch: network.fetch, apiOrigin: server.origin });
    const started = Date.now();
    setTimeout(() => controller.abort(new Error("The run was stopped.")), 100);
    await expect(real.load(details("https://github.com/slow"), { signal: controller.signal })).rejects.toThrow("The run was stopped.");
    expect(Date.now() - started).toBeLessThan(5_000);
  });

  it("passes other refusals on with their status", async () => {
    route("/users/nobody", json({ message: "Not Found" }, {}, 404));
    await expect(loader().load(details("https://github.com/nobody"))).rejects.toMatchObject({ status: 404 });
    expect(waits).toEqual([]);
  });

  test.each([
    [403, { "retry-after": "7" }, "", 7_000],
    [429, { "x-ratelimit-remaining": "0", "x-ratelimit-reset": "1700000010" }, "", 10_000],
    [403, {}, "You have exceeded a secondary rate limit.", 60_000],
    [403, {}, "Resource not accessible", undefined],
    [500, { "retry-after": "7" }, "", undefined],
  ])("a %i answer with %o reads as a wait of %s ms", (status, headers, body, expected) => {
    const response = new Response(null, { status, headers });
    expect(rateLimitWaitMs(response, body, 1_700_000_000_000)).toBe(expected);
  });

  it("reads the last page only from the link whose rel is last", () => {
    expect(lastPageNumber('<https://x.test/a?page=2>; rel="next", <https://x.test/a?per_page=1&page=77>; rel="last"')).toBe(77);
    expect(lastPageNumber('<https://x.test/a?page=2>; rel="next"')).toBeUndefined();
    expect(lastPageNumber(null)).toBeUndefined();
  });
});

describe("README", () => {
  it("reads the raw text, none for a missing one, and none for an answer that is not text", async () => {
    route("/repos/ada/lamp/readme", (_q, r) => r.writeHead(200, { "content-type": "text/plain; charset=utf-8" }).end("# Lamp\n\nA small lamp."));
    route("/repos/ada/bare/readme", json({ message: "Not Found" }, {}, 404));
    route("/repos/ada/blob/readme", (_q, r) => r.writeHead(200, { "content-type": "application/octet-stream" }).end(Buffer.from([0, 159, 146, 150])));
    route("/repos/ada/down/readme", json({ message: "Server Error" }, {}, 502));
    const github = loader();
    expect(await github.readReadme("ada", "lamp")).toBe("# Lamp\n\nA small lamp.");
    expect(await github.readReadme("ada", "bare")).toBeUndefined();
    expect(await github.readReadme("ada", "blob")).toBeUndefined();
    await expect(github.readReadme("ada", "down")).rejects.toMatchObject({ status: 502 });
    expect(server.requests.find((request) => request.path === "/repos/ada/lamp/readme")?.headers.accept).toBe("application/vnd.github.raw");
  });
});
