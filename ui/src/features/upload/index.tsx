// The upload of a local score to the online library, offered in a local score's side panel.
import { Upload } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../components/Button';
import { useAccount } from '../../account/AccountContext';
import { loginWithAlert } from '../../account/login';
import { isLocalSongId, LOCAL_SONG_PREFIX, type Song } from '../../core/song';
import { readLocalIndex, type LocalScoreRecord } from '../../lib/localIndex';
import { notify } from '../../lib/notices';
import { readPrefs } from '../../lib/songPrefs';
import { UploadDialog } from './UploadDialog';
import { siteUploadPort, type UploadPort } from './uploadPort';
import { uploadBassFilter } from './uploadRules';

export function UploadLocalScoreButton({ song, port = siteUploadPort }: { song: Song; port?: UploadPort }) {
  const account = useAccount();
  // The record is read once per opening, so the dialog's fields survive re-renders.
  const [record, setRecord] = useState<LocalScoreRecord | null>(null);
  if (!isLocalSongId(song.songId)) return null;
  const start = () => {
    if (account.state.status !== 'signedIn') return loginWithAlert(account);
    const found = readLocalIndex().find((entry) => LOCAL_SONG_PREFIX + entry.localId === song.songId);
    if (found) setRecord(found);
    else notify('error', '读取本地曲谱失败');
  };
  const prefs = record ? readPrefs(song.songId) : null;
  return (
    <>
      <Button onClick={start}>
        <Upload size={16} aria-hidden />
        上传曲谱
      </Button>
      {record && prefs && (
        <UploadDialog
          open
          onClose={() => setRecord(null)}
          record={record}
          bassFilterBelow={uploadBassFilter(prefs)}
          tracks={prefs.tracks}
          port={port}
        />
      )}
    </>
  );
}
