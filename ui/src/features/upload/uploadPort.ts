// The upload's calls: the local score's bytes and its processed MIDI from the program, the form to
// the site. The dialog takes them as a port, so a test hands it a fake.
import { invoke, type Bytes, type ScoreOptions } from '../../bridge';
import type { MultipartField } from '../../site/commands';
import { siteUpload, type SiteResponse, type UploadFile } from '../../site/site';

export interface UploadPort {
  readMidi(localId: string): Promise<Bytes>;
  exportMidi(localId: string, options: ScoreOptions): Promise<Bytes>;
  send(path: string, fields: MultipartField[], files: UploadFile[]): Promise<SiteResponse<unknown>>;
}

export const siteUploadPort: UploadPort = {
  readMidi: (localId) => invoke('harmonica_read_local_midi', { localId }),
  exportMidi: (localId, options) => invoke('harmonica_export_processed_midi', { localId, ...options }),
  send: (path, fields, files) => siteUpload(path, fields, files),
};
