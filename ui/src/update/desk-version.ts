// The two desk service calls that tell whether a newer version exists. Plain GETs without a
// token or headers of our own; an answer counts only when the status is ok, the body is JSON,
// "success" is true and "data" is present.

export interface LatestVersion {
  version: string;
  downloadUrl?: string;
  changelog?: string;
  // The installer's SHA-256 (lowercase hex) and size, which the download verifies.
  sha256?: string;
  size?: number;
}

export interface VersionAnswers {
  // null: no check answer.
  check: { allowed: boolean; latest: LatestVersion | null } | null;
  // The latest answer's record, else the check answer's, else null.
  latest: LatestVersion | null;
}

export type Fetch = (url: string) => Promise<Response>;

async function envelopeData(fetcher: Fetch, url: string): Promise<unknown> {
  try {
    const response = await fetcher(url);
    if (!response.ok) return undefined;
    const body: unknown = await response.json();
    if (typeof body !== 'object' || body === null) return undefined;
    const { success, data } = body as Record<string, unknown>;
    return success === true && data !== undefined && data !== null ? data : undefined;
  } catch {
    return undefined;
  }
}

export function readLatest(value: unknown): LatestVersion | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as Record<string, unknown>;
  if (typeof record.version !== 'string') return null;
  const latest: LatestVersion = { version: record.version };
  if (typeof record.downloadUrl === 'string' && record.downloadUrl) latest.downloadUrl = record.downloadUrl;
  if (typeof record.changelog === 'string') latest.changelog = record.changelog;
  if (typeof record.sha256 === 'string') latest.sha256 = record.sha256;
  if (typeof record.size === 'number' && Number.isSafeInteger(record.size)) latest.size = record.size;
  return latest;
}

export async function fetchVersionAnswers(
  fetcher: Fetch,
  deskBase: string,
  runningVersion: string,
): Promise<VersionAnswers> {
  const [checkData, latestData] = await Promise.all([
    envelopeData(fetcher, `${deskBase}/api/client/version/check?version=${encodeURIComponent(runningVersion)}`),
    envelopeData(fetcher, `${deskBase}/api/client/version/latest`),
  ]);
  let check: VersionAnswers['check'] = null;
  if (typeof checkData === 'object' && checkData !== null) {
    const data = checkData as Record<string, unknown>;
    check = { allowed: data.allowed !== false, latest: readLatest(data.latest) };
  }
  return { check, latest: readLatest(latestData) ?? check?.latest ?? null };
}
