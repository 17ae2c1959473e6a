import { PenLine } from 'lucide-react';

import { Button } from '../components/Button';
import { Library } from '../features/library/Library';
import { openScoreEditor } from '../features/localScores/scoreEditor';
import { notify } from '../features/notices/notices';
import { KeyGuideButton, PlayerSettingsButton } from '../features/player';

// Open without an account: the local scores, their panel and the editor need none; the library
// asks for a sign-in in its online views.
export default function AutoplayPage() {
  return (
    <div className="max-w-6xl">
      <header className="mb-5 flex items-center gap-2">
        <h1 className="flex-1 text-xl font-semibold tracking-tight text-ink">口琴曲谱</h1>
        <Button onClick={() => openScoreEditor().catch((error: Error) => notify('error', error.message))}>
          <PenLine size={15} aria-hidden />
          制作曲谱
        </Button>
        <KeyGuideButton />
        <PlayerSettingsButton />
      </header>
      <Library />
    </div>
  );
}
