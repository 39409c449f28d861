// The main window's one runner: the eight jobs in their order over the page's services, the
// outcomes that steer their scheduling, and the log line for errors outside a run.
import { createLogger, type Logger } from "../library/logger";
import type { AppContext } from "./app-context";
import { BackgroundJob, type JobDefinition, type JobInput } from "./background-job";
import { BackgroundJobRunner, type NetworkWatch } from "./background-job-runner";
import { JOB_IDS, jobDefinition, PROVIDER_BUSY_RESCAN_MS, type JobBody, type JobId } from "./job-table";

export type MainWindowJobBodies = Partial<Record<JobId, JobBody<any, any>>>;

export const BACKGROUND_JOBS_LOGGER = "background-jobs";

export function outsideRunMessage(jobId: string): string {
  return `❌ ${jobId} hit an error outside a run.`;
}

function isDoneTranscript(output: unknown): boolean {
  return typeof output === "object" && output !== null && (output as { status?: unknown }).status === "done";
}

// A job whose work has not been given has no scan; a run asked of it fails.
function bodyOf(id: JobId, bodies: MainWindowJobBodies): JobBody<any, any> {
  return (
    bodies[id] ?? {
      run: async () => {
        throw new Error(`Background job ${id} has no work yet.`);
      },
    }
  );
}

export function createMainWindowJobs(bodies: MainWindowJobBodies): BackgroundJob<any, any>[] {
  const jobs = new Map<JobId, BackgroundJob<any, any>>();
  const job = (id: JobId) => jobs.get(id) as BackgroundJob<any, any>;

  // What an outcome means for the job's other runs and for the jobs after it.
  const steer = (id: JobId, input: JobInput, output: unknown) => {
    if ((id === "index-item" || id === "embed-item") && output === "provider-busy") {
      job(id).cancelWaiting();
      job(id).findWaitingAfter(PROVIDER_BUSY_RESCAN_MS);
    }
    if ((id === "index-item" || id === "embed-item" || id === "enrich-link") && output === "provider-failure") {
      job(id).cancelWaiting();
    }
    if (id === "index-item" && output === "described") job("embed-item").trigger({ itemId: input.itemId });
    if (id === "transcribe-audio" && isDoneTranscript(output)) job("index-item").trigger({ itemId: input.itemId });
  };

  for (const id of JOB_IDS) {
    const body = bodyOf(id, bodies);
    const definition: JobDefinition<any, any> = jobDefinition(id, {
      ...body,
      async onSuccess(input, output, scope) {
        try {
          await body.onSuccess?.(input, output, scope);
        } finally {
          steer(id, input, output);
        }
      },
    });
    jobs.set(id, new BackgroundJob(definition));
  }
  return JOB_IDS.map(job);
}

export interface MainWindowRunnerOptions {
  app: AppContext;
  network: NetworkWatch;
  bodies?: MainWindowJobBodies;
  logger?: Logger;
}

export function createMainWindowRunner(options: MainWindowRunnerOptions): BackgroundJobRunner {
  const logger = options.logger ?? createLogger(BACKGROUND_JOBS_LOGGER);
  return new BackgroundJobRunner(createMainWindowJobs(options.bodies ?? {}), {
    app: options.app,
    network: options.network,
    onError: (jobId, error) => logger.error(outsideRunMessage(jobId), error, { jobId }),
  });
}
