import { useState } from 'react';

import { Button } from '../components/Button';
import { Card, PageHeading } from '../components/Card';
import { useAccount } from '../account/AccountContext';
import { loginWithAlert } from '../account/login';
import { deskRequest } from '../site/desk';

interface ProbeResult {
  name?: unknown;
  status?: unknown;
  ok?: unknown;
  data?: unknown;
  error?: unknown;
}

interface Probe {
  localUser: unknown;
  results: ProbeResult[];
}

function Section({ title, value }: { title: string; value: unknown }) {
  return (
    <section className="rounded-xl border border-line bg-surface">
      <h3 className="border-b border-line px-4 py-2 text-xs font-medium text-muted">{title}</h3>
      <pre className="max-h-72 overflow-auto px-4 py-3 font-mono text-xs leading-relaxed break-all whitespace-pre-wrap text-ink select-text">
        {JSON.stringify(value ?? null, null, 2)}
      </pre>
    </section>
  );
}

async function runProbe(): Promise<Probe> {
  const answer = await deskRequest<Record<string, unknown>>('/api/account/probe').catch((error: unknown) => {
    throw error instanceof TypeError ? new Error('拉取失败') : error;
  });
  const json = answer.json;
  if (!answer.ok || !json || json.success !== true) {
    throw new Error((typeof json?.message === 'string' && json.message) || '拉取失败');
  }
  return { localUser: json.localUser, results: Array.isArray(json.results) ? (json.results as ProbeResult[]) : [] };
}

export default function AccountTestPage() {
  const account = useAccount();
  const { status, user } = account.state;
  const [running, setRunning] = useState(false);
  const [probe, setProbe] = useState<Probe | null>(null);
  const [failure, setFailure] = useState('');

  if (status !== 'signedIn' || !user) {
    return (
      <div className="max-w-2xl">
        <PageHeading title="账号接口测试" />
        <Card line="先登录Korrin账号再拉数据。">
          <Button tone="primary" className="mt-4" onClick={() => loginWithAlert(account)}>
            {status === 'loggingIn' ? '正在登录… 点击重试' : '登录'}
          </Button>
        </Card>
      </div>
    );
  }

  const pull = async () => {
    setRunning(true);
    setFailure('');
    try {
      setProbe(await runProbe());
    } catch (error) {
      setProbe(null);
      setFailure((error instanceof Error && error.message) || '拉取失败');
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="max-w-2xl space-y-4">
      <PageHeading title="账号接口测试" />
      <Card className="flex items-center justify-between gap-4">
        <p className="text-sm text-muted">
          当前：{(typeof user.nickname === 'string' && user.nickname) || '未命名'}（Korrin号{' '}
          {user.ssid !== undefined && String(user.ssid) ? String(user.ssid) : '—'}）
        </p>
        <Button tone="primary" disabled={running} onClick={pull}>
          {running ? '拉取中…' : '拉取账号数据'}
        </Button>
      </Card>
      {failure && (
        <p role="alert" className="rounded-xl border border-danger/40 bg-danger/10 px-4 py-3 text-sm text-danger">
          {failure}
        </p>
      )}
      {probe && (
        <>
          <Section title="本地用户" value={probe.localUser} />
          {probe.results.map((result, index) => (
            <Section
              key={index}
              title={`${String(result.name ?? '')} · HTTP ${String(result.status ?? '')}${result.ok === false ? ' 失败' : ''}`}
              value={result.error ?? result.data}
            />
          ))}
        </>
      )}
    </div>
  );
}
