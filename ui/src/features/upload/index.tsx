// The upload of a local score to the online library, offered in a local score's side panel.
import type { Song } from '../library/song';

export function UploadLocalScoreButton(_props: { song: Song }) {
  return null;
}
