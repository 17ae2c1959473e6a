// The native commands behind the site routines, added to the bridge's typed command list.
import type { Bytes } from '../bridge';

/** What `site_http` and `site_http_multipart` resolve with. */
export interface SiteHttpResponse {
  status: number;
  body: string;
}

export interface MultipartField {
  name: string;
  value: string;
}

export interface MultipartFile {
  field: string;
  filename: string;
  mime: string;
  data: Bytes;
}

declare module '../bridge' {
  interface Commands {
    site_http: [{ method: string; path: string; authorization: string; body: string | null }, SiteHttpResponse];
    site_http_multipart: [
      { path: string; authorization: string; fields: MultipartField[]; files: MultipartFile[] },
      SiteHttpResponse,
    ];
    desk_token_get: [Record<string, never>, string | null];
    desk_token_set: [{ token: string }, null];
    desk_token_clear: [Record<string, never>, null];
  }
}

/** Native rejections are bare texts; callers of the site routines get Error objects. */
export function asError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(String(reason ?? ''));
}
