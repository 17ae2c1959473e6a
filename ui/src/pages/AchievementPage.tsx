import { LoaderCircle, Search } from 'lucide-react';
import { useEffect, useState } from 'react';

import { Button } from '../components/Button';
import { PageHeading } from '../components/Card';
import { FIELD } from '../components/field';
import { Segmented } from '../components/Segmented';
import { useAccount } from '../account/AccountContext';
import { loginWithAlert } from '../account/login';
import { PointsBanner } from '../features/records/PointsBanner';
import { reloadPoints } from '../features/records/points';
import { MODES, type Mode } from '../features/records/ranks';
import { RecordView } from '../features/records/RecordView';
import { useRecordQuery } from '../features/records/useRecordQuery';

const NAME_LIMIT = 32;
const MODE_OPTIONS = MODES.map(({ mode, label }) => ({ value: mode, label }));

function QueryForm({ running, onSubmit }: { running: boolean; onSubmit: (name: string, mode: Mode) => void }) {
  const [mode, setMode] = useState<Mode>(1);
  const [name, setName] = useState('');
  return (
    <form
      className="flex flex-wrap items-center gap-3 rounded-2xl border border-line bg-raised p-4"
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit(name, mode);
      }}
    >
      <Segmented label="游戏模式" options={MODE_OPTIONS} value={mode} onChange={setMode} disabled={running} />
      <input
        value={name}
        maxLength={NAME_LIMIT}
        disabled={running}
        onChange={(event) => setName(event.target.value)}
        placeholder="输入玩家名（精确匹配）"
        aria-label="玩家名"
        className={`${FIELD} h-9 min-w-48 flex-1`}
      />
      <Button tone="primary" type="submit" disabled={running}>
        {running ? <LoaderCircle size={16} className="animate-spin" aria-hidden /> : <Search size={16} aria-hidden />}
        查询
      </Button>
    </form>
  );
}

function SignedInPage() {
  const { view, start, close } = useRecordQuery();
  useEffect(() => void reloadPoints(), []);
  const running = view.kind === 'running';
  return (
    <div className="space-y-4">
      <PointsBanner />
      <QueryForm running={running} onSubmit={start} />
      {running && (
        <p className="flex items-center gap-2 rounded-2xl border border-line bg-raised px-5 py-4 text-sm" role="status">
          <LoaderCircle size={16} className="animate-spin text-accent" aria-hidden />
          {view.phase}
        </p>
      )}
      {view.kind === 'failed' && (
        <div
          className="flex items-center justify-between gap-3 rounded-2xl border border-danger/40 bg-raised px-5 py-4"
          role="alert"
        >
          <span className="text-sm text-danger" data-testid="query-error">
            {view.message}
          </span>
          <Button onClick={close}>关闭</Button>
        </div>
      )}
      {view.kind === 'record' && <RecordView mode={view.mode} record={view.gameData} />}
    </div>
  );
}

export default function AchievementPage() {
  const account = useAccount();
  const signedIn = account.state.status === 'signedIn';
  return (
    <div>
      <PageHeading title="战绩查询" line="查询玩家的战绩与段位" />
      {signedIn ? (
        <SignedInPage />
      ) : (
        <div className="rounded-2xl border border-line bg-raised p-8 text-center">
          <p className="text-sm text-muted">登录后可查询战绩</p>
          <Button tone="primary" className="mt-4" onClick={() => loginWithAlert(account)}>
            登录
          </Button>
        </div>
      )}
    </div>
  );
}
